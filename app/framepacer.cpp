#include "framepacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <algorithm>
#include <chrono>

FramePacer::FramePacer(QObject *parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FramePacer::showFrame);
}

FramePacer &FramePacer::instance()
{
    // Goes with the application object, and comes again with the next one.
    static QPointer<FramePacer> pacer;
    if (!pacer)
        pacer = new FramePacer(QCoreApplication::instance());
    return *pacer;
}

void FramePacer::request()
{
    if (requested_)
        return;
    requested_ = true;
    if (followPolls_)
        emit waitsForPoll(int(untilDue()));
    else
        timer_.start(int(untilDue()));
}

void FramePacer::setFollowPolls(bool on)
{
    if (followPolls_ == on)
        return;
    followPolls_ = on;
    if (!requested_)
        return;
    // A frame already asked for comes as the new pace would show it.
    if (on) {
        timer_.stop();
        emit waitsForPoll(int(untilDue()));
    } else {
        timer_.start(int(untilDue()));
    }
}

void FramePacer::polled(bool changed)
{
    if (!followPolls_ || !requested_)
        return;
    const qint64 due = untilDue();
    const qint64 since = sinceFrame();
    if (due > 0 || (changed && since != noFrameYet && since < frameMs + longestWaitForQuietPoll)) {
        emit waitsForPoll(int(due));
        return;
    }
    showFrame();
    // Widgets paint on a request posted to the event loop; painted now, they are done before the
    // next poll is due instead of at some moment between two polls.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

qint64 FramePacer::steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 FramePacer::sinceFrame() const
{
    return lastFrameAt_ == noFrameYet ? noFrameYet : clock_() - lastFrameAt_;
}

qint64 FramePacer::untilDue() const
{
    const qint64 since = sinceFrame();
    return since == noFrameYet ? 0 : std::max<qint64>(0, frameMs - since);
}

void FramePacer::showFrame()
{
    requested_ = false;
    lastFrameAt_ = clock_();
    emit frame();
}
