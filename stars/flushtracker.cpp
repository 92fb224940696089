/*
 * Tells when the lines given to a socket have left, by way of one flag: lineTaken() sets it,
 * check() clears it once the buffers are empty, and connectionEnded() reports a loss if it is
 * still set.
 */
#include "flushtracker.h"

#include <QAbstractSocket>

#include <utility>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

FlushTracker::FlushTracker(QAbstractSocket &socket, QObject *parent)
    : QObject(parent)
    , socket_(socket)
{
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &FlushTracker::check);
}

void FlushTracker::reset()
{
    timer_.stop();
    heldLines_ = 0;
    unflushed_ = false;
}

void FlushTracker::lineTaken(bool heldBack)
{
    unflushed_ = true;
    if (heldBack)
        ++heldLines_;
    else
        heldLines_ = 0;
}

void FlushTracker::heldLinesWritten()
{
    heldLines_ = 0;
}

void FlushTracker::check()
{
    if (!unflushed_ || socket_.bytesToWrite() > 0)
        return;
    // A line in the system's buffer is lost too when the connection is dropped.
    if (unacknowledgedBytes() > 0) {
        if (!timer_.isActive())
            timer_.start();
        return;
    }
    timer_.stop();
    // Cleared before the signal, so a line taken by a directly connected slot stays marked.
    unflushed_ = false;
    emit flushed();
}

int FlushTracker::takeLostLines()
{
    return std::exchange(heldLines_, 0);
}

void FlushTracker::connectionEnded()
{
    timer_.stop();
    if (std::exchange(unflushed_, false))
        emit unflushedLost();
}

qint64 FlushTracker::unacknowledgedBytes() const
{
#ifdef Q_OS_LINUX
    int bytes = 0;
    // When the call fails the result is 0, and check() then goes by the socket's own buffer alone.
    if (::ioctl(int(socket_.socketDescriptor()), SIOCOUTQ, &bytes) == 0)
        return bytes;
#endif
    return 0;
}
