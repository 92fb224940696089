#include "droppinglistener.h"

#include <QElapsedTimer>
#include <QThread>

#ifndef Q_OS_WIN
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Whether the client's connection is established: it then fills the queue.
bool established(int fd)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
        && info.tcpi_state == TCP_ESTABLISHED;
}

} // namespace

DroppingListener::DroppingListener()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (listener_ < 0
        || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener_, 0) != 0)
        return;
    socklen_t length = sizeof address;
    if (::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    // Binding to port 0 let the system choose, so the real number is known only now.
    port_ = ntohs(address.sin_port);

    // A backlog of 0 holds one connection; the second may take a moment to settle.
    for (int &filler : fillers_) {
        // Non-blocking, since a blocking connect() to the full queue would hold up the
        // constructor; EINPROGRESS is therefore no error.
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in to = loopback(port_);
        if (filler < 0
            || (::connect(filler, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0
                && errno != EINPROGRESS))
            return;
    }
    QElapsedTimer waited;
    waited.start();
    while (!established(fillers_[0]) && waited.elapsed() < 5000)
        QThread::msleep(5);
    ready_ = established(fillers_[0]);
}

DroppingListener::~DroppingListener()
{
    for (const int fd : fillers_) {
        if (fd >= 0)
            ::close(fd);
    }
    if (listener_ >= 0)
        ::close(listener_);
}

#else

// Windows answers a connection request on a full accept queue with a refusal instead of dropping
// it, so there is no such host on 127.0.0.1 there: the listener is never ready.
DroppingListener::DroppingListener() = default;
DroppingListener::~DroppingListener() = default;

#endif
