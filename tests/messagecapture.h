#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects everything written to Qt's debug output while it exists, instead of printing it.
// One capture at a time; the previous handler is restored on destruction.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    [[nodiscard]] QStringList messages() const;

private:
    QtMessageHandler previous_ = nullptr;
};
