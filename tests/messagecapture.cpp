/*
 * Swaps in a handler that appends each message's text to one static list, which a new capture
 * empties before it starts.
 */
#include "messagecapture.h"

namespace {

QStringList &captured()
{
    static QStringList list;
    return list;
}

void capture(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    captured().append(msg);
}

} // namespace

MessageCapture::MessageCapture()
{
    captured().clear();
    previous_ = qInstallMessageHandler(capture);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous_);
}

QStringList MessageCapture::messages() const
{
    return captured();
}
