#pragma once

#include <QtGlobal>

// Windows refuses a connection request on a full accept queue: no host on 127.0.0.1 drops one
// there, so a test that needs it is left out.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_DROPPING_HOST()                                                               \
    QSKIP("Windows refuses a connection request on a full accept queue instead of dropping it")
#else
#define SKIP_WITHOUT_DROPPING_HOST()
#endif

// A listening socket on 127.0.0.1 whose accept queue is full: the system drops every further
// connection request, as a firewall or a switched-off host on the same network does, and the
// client waits in SYN-SENT for minutes. Nothing is ever accepted.
class DroppingListener
{
public:
    DroppingListener();
    ~DroppingListener();
    DroppingListener(const DroppingListener &) = delete;
    DroppingListener &operator=(const DroppingListener &) = delete;

    // False when the listener could not be set up.
    [[nodiscard]] bool isReady() const { return ready_; }
    [[nodiscard]] quint16 port() const { return port_; }

private:
    int listener_ = -1;
    int fillers_[2] = {-1, -1};
    quint16 port_ = 0;
    bool ready_ = false;
};
