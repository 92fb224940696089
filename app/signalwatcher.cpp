#include "signalwatcher.h"

#include <QList>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is read by the event loop, [1] written by the handler.
int pipeEnds[2] = {-1, -1};

extern "C" void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    // Nothing to do when it fails: the pipe is full of signals that are still to be read.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent)
{
    if (pipeEnds[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pipeEnds) != 0) {
        failure_ = qt_error_string(errno);
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    for (const int end : pipeEnds) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::readPipe);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts carry on; the event loop learns of it through the pipe.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : watched()) {
        if (::sigaction(signalNumber, &action, nullptr) != 0 && failure_.isEmpty())
            failure_ = qt_error_string(errno);
    }
}

SignalWatcher::~SignalWatcher()
{
    if (!notifier_)
        return;
    restoreDefaults();
    // The notifier goes before the descriptor it watches.
    delete notifier_;
    for (int &end : pipeEnds) {
        ::close(end);
        end = -1;
    }
}

QList<int> SignalWatcher::watched()
{
    return {SIGTERM, SIGINT, SIGHUP};
}

void SignalWatcher::restoreDefaults()
{
    for (const int signalNumber : watched())
        ::signal(signalNumber, SIG_DFL);
}

void SignalWatcher::readPipe()
{
    char bytes[16];
    const ssize_t got = ::read(pipeEnds[0], bytes, sizeof bytes);
    if (got <= 0)
        return;
    restoreDefaults();
    emit received(int(bytes[0]));
}

#else

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent)
{
}

SignalWatcher::~SignalWatcher() = default;

QList<int> SignalWatcher::watched()
{
    return {};
}

void SignalWatcher::restoreDefaults() { }

void SignalWatcher::readPipe() { }

#endif

void SignalWatcher::reportFailure()
{
    if (failure_.isEmpty())
        return;
    emit log(tr("Termination, interrupt and hang-up signals are not watched (%1): one would end "
                "the program at once, without stopping what moves")
                 .arg(failure_),
             QColor(255, 0, 0));
}
