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

#elif defined(Q_OS_WIN)

#include <QGuiApplication>
#include <QPointer>

#include <atomic>

#include <windows.h>

namespace {

// The watcher the console's handler reports to, and the event set when it is gone.
QPointer<SignalWatcher> current;
HANDLE finished = nullptr;
// How long a closed console, a log-off or a shut-down waits for the program to end: the system
// ends the process anyway after about 5 s once the handler returns or the time is up.
constexpr DWORD longestWait = 4500;

// Whether a Ctrl+C or Ctrl+Break has been passed on: a second one ends the process at once.
std::atomic<bool> interrupted {false};

// Runs on a thread the system starts for each console event.
BOOL WINAPI onConsoleEvent(DWORD type)
{
    const bool interrupt = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
    if (!current || (interrupt && interrupted.exchange(true)))
        return FALSE;
    QMetaObject::invokeMethod(
        current.data(),
        [type] {
            if (current)
                emit current->received(int(type));
        },
        Qt::QueuedConnection);
    // Returning ends the process for these three: first the program finishes its stop path.
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(finished, longestWait);
    return TRUE;
}

} // namespace

SignalWatcher::SignalWatcher(QObject *parent)
    : QObject(parent)
{
    if (current)
        return;
    current = this;
    finished = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!finished || !::SetConsoleCtrlHandler(onConsoleEvent, TRUE))
        failure_ = qt_error_string(int(::GetLastError()));
    // A windowed program without a console learns of a log-off or a shut-down from its windows:
    // Qt asks it to save its work before the session ends.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(gui, &QGuiApplication::commitDataRequest, this,
                [this] { emit received(int(CTRL_LOGOFF_EVENT)); });
    }
}

SignalWatcher::~SignalWatcher()
{
    if (current != this)
        return;
    restoreDefaults();
    current = nullptr;
    if (finished)
        ::SetEvent(finished);
}

QList<int> SignalWatcher::watched()
{
    return {int(CTRL_C_EVENT), int(CTRL_BREAK_EVENT), int(CTRL_CLOSE_EVENT), int(CTRL_LOGOFF_EVENT),
            int(CTRL_SHUTDOWN_EVENT)};
}

void SignalWatcher::restoreDefaults()
{
    ::SetConsoleCtrlHandler(onConsoleEvent, FALSE);
}

void SignalWatcher::readPipe() { }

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
