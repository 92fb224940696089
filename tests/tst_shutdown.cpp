// How the real program ends and gives up, seen from outside: the termination, interrupt and
// hang-up signals end it as a closed window does, and a connection request that nobody answers
// ends after its time-out. In this process: a second signal gets the system's default action, and
// a watcher the system refuses says so.
#include "app/signalwatcher.h"
#include "tests/droppinglistener.h"
#include "tests/serverconfig.h"
#include "tools/starslite/starsserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int waitMs = 20000;

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The connection requests the process `pid` has pending (TCP sockets in SYN-SENT from
// 127.0.0.1), or -1 when its descriptors cannot be read. Each socket is asked through a copy of
// the process's own descriptor: the system's table in /proc/net/tcp is read in pieces, and while
// other programs open and close sockets between two pieces one entry can be read twice or not at
// all. The program opens no TCP connection but the one to its server.
int pendingRequestsOf(qint64 pid)
{
    const int process = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (process < 0)
        return -1;
    const auto closeProcess = qScopeGuard([process] { ::close(process); });
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    if (!fds.exists())
        return -1;
    int count = 0;
    for (const QString &fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = fds.filePath(fd).toLocal8Bit();
        if (::readlink(link.constData(), target, sizeof target - 1) <= 0
            || std::strncmp(target, "socket:[", 8) != 0)
            continue;
        // Gone meanwhile, or not the process's to give: not a pending request of it.
        const int copy = int(::syscall(SYS_pidfd_getfd, process, fd.toInt(), 0));
        if (copy < 0) {
            if (errno == EBADF)
                continue;
            return -1;
        }
        tcp_info info {};
        socklen_t infoLength = sizeof info;
        sockaddr_in local {};
        socklen_t localLength = sizeof local;
        const bool pending = ::getsockopt(copy, IPPROTO_TCP, TCP_INFO, &info, &infoLength) == 0
            && info.tcpi_state == TCP_SYN_SENT
            && ::getsockname(copy, reinterpret_cast<sockaddr *>(&local), &localLength) == 0
            && local.sin_family == AF_INET && local.sin_addr.s_addr == htonl(INADDR_LOOPBACK);
        ::close(copy);
        if (pending)
            ++count;
    }
    return count;
}

} // namespace

class tst_Shutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalEndsLikeAClose_data();
    void signalEndsLikeAClose();
    void secondSignalTakesTheDefaultAction_data();
    void secondSignalTakesTheDefaultAction();
    void refusedWatcherIsSaid();
    void unansweredConnectionRequestEnds();

private:
    [[nodiscard]] QString writeConfig(const QByteArray &lines);

    QTemporaryDir dir_;
};

void tst_Shutdown::initTestCase()
{
    QVERIFY(dir_.isValid());
    QFile keys(dir_.filePath(QStringLiteral("Vexlor.key")));
    QVERIFY(keys.open(QIODevice::WriteOnly));
    keys.write("k0\nk1\n");
}

QString tst_Shutdown::writeConfig(const QByteArray &lines)
{
    const QString path = dir_.filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(lines);
    return path;
}

void tst_Shutdown::signalEndsLikeAClose_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// Logged in, the program gets the signal: it closes its connection in order and exits with 0,
// as when its window is closed (the stops of moving jogs go out on that path).
void tst_Shutdown::signalEndsLikeAClose()
{
    QFETCH(int, signalNumber);
    StarsServer server;
    QVERIFY(server.listen());
    server.setKeyFile(dir_.filePath(QStringLiteral("Vexlor.key")));
    const QString config = writeConfig(
        serverConfigLines(server.port(), dir_.filePath(QStringLiteral("Vexlor.key"))));
    QVERIFY(!config.isEmpty());
    QSignalSpy loggedIn(&server, &StarsServer::loggedIn);
    QSignalSpy ended(&server, &StarsServer::clientDisconnected);

    QProcess program;
    program.setProcessEnvironment(childEnvironment());
    program.start(QStringLiteral(VEXLOR_BINARY), {QStringLiteral("-c"), config});
    QVERIFY(program.waitForStarted());
    QVERIFY(loggedIn.wait(waitMs));

    QCOMPARE(::kill(pid_t(program.processId()), signalNumber), 0);
    QVERIFY(program.waitForFinished(waitMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QTRY_COMPARE(ended.size(), 1);
}

void tst_Shutdown::secondSignalTakesTheDefaultAction_data()
{
    signalEndsLikeAClose_data();
}

// After the first signal a second one ends a program that no longer responds: the signal's
// action is the system's default again.
void tst_Shutdown::secondSignalTakesTheDefaultAction()
{
    QFETCH(int, signalNumber);
    const auto isDefault = [signalNumber] {
        struct sigaction action = {};
        return ::sigaction(signalNumber, nullptr, &action) == 0 && action.sa_handler == SIG_DFL;
    };
    SignalWatcher watcher;
    QSignalSpy received(&watcher, &SignalWatcher::received);
    QVERIFY(!isDefault());
    QCOMPARE(::raise(signalNumber), 0);
    QVERIFY(received.wait());
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
    QVERIFY(isDefault());
}

// With no descriptor left, the watcher cannot be set up: it says so in red, and the signals keep
// their default action. Once descriptors are free again, a new watcher works and says nothing.
void tst_Shutdown::refusedWatcherIsSaid()
{
    // The test framework has handlers of its own: the watcher's would replace them.
    const auto handlers = [] {
        QList<void (*)(int)> found;
        for (const int signalNumber : SignalWatcher::watched()) {
            struct sigaction action = {};
            ::sigaction(signalNumber, nullptr, &action);
            found.append(action.sa_handler);
        }
        return found;
    };
    const QList<void (*)(int)> before = handlers();
    struct rlimit limit = {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    const auto freeDescriptors = [&] {
        for (const int fd : fillers)
            ::close(fd);
        fillers.clear();
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    };
    const auto atExit = qScopeGuard([&] { freeDescriptors(); });
    // Every descriptor below a limit a little above the lowest free one is taken.
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    QVERIFY(lowest >= 0);
    fillers.push_back(lowest);
    struct rlimit low = limit;
    low.rlim_cur = rlim_t(lowest) + 4;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers.push_back(fd);
    QCOMPARE(errno, EMFILE);

    {
        SignalWatcher refused;
        QVERIFY(freeDescriptors());
        QSignalSpy logs(&refused, &SignalWatcher::log);
        refused.reportFailure();
        QCOMPARE(logs.size(), 1);
        const QString line = logs.at(0).at(0).toString();
        QVERIFY2(line.contains(qt_error_string(EMFILE)), qPrintable(line));
        QVERIFY2(line.contains(QLatin1String("without stopping what moves")), qPrintable(line));
        QCOMPARE(logs.at(0).at(1).value<QColor>(), QColor(255, 0, 0));
        QVERIFY(handlers() == before);
    }

    SignalWatcher watching;
    QSignalSpy logs(&watching, &SignalWatcher::log);
    watching.reportFailure();
    QCOMPARE(logs.size(), 0);
    const QList<void (*)(int)> watched = handlers();
    for (qsizetype i = 0; i < watched.size(); ++i)
        QVERIFY(watched.at(i) != before.at(i));
}

// A host that drops connection requests: the request ends after 10 s instead of the system's two
// minutes of retries.
void tst_Shutdown::unansweredConnectionRequestEnds()
{
    SKIP_WITHOUT_DROPPING_HOST();
    DroppingListener host;
    QVERIFY(host.isReady());
    const QString config = writeConfig("STARS_Server 127.0.0.1\nSTARS_Port "
                                       + QByteArray::number(host.port()) + "\n");
    QVERIFY(!config.isEmpty());

    QProcess program;
    program.setProcessEnvironment(childEnvironment());
    program.start(QStringLiteral(VEXLOR_BINARY), {QStringLiteral("-c"), config});
    QVERIFY(program.waitForStarted());
    const qint64 pid = program.processId();
    QVERIFY(pendingRequestsOf(pid) >= 0);
    // The program's request, once it has made it, ends by the program's own time-out: well within
    // the minute given here, where the system would retry for two.
    QTRY_COMPARE_WITH_TIMEOUT(pendingRequestsOf(pid), 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(pendingRequestsOf(pid), 0, 60000);
    QCOMPARE(program.state(), QProcess::Running);

    program.terminate();
    QVERIFY(program.waitForFinished(waitMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(tst_Shutdown)
#include "tst_shutdown.moc"
