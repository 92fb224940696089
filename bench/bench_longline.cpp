// Prints what long incoming lines cost the client: resident memory during a flood without a line
// feed (before the log-in and after it), while a line at the bound waits for its LF and when it is
// handled, and how parsing time grows with the number of items on a line. Loopback only; asserts
// nothing.

#include "stars/amsg.h"
#include "stars/stars.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The caller passes the field name with its colon. For "VmRSS:" a line such as "VmRSS:   5120 kB"
// is cut after the name, trimmed and split at the blank, giving 5120. The result is -1 if the file
// does not open or has no such line.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray &l : status.readAll().split('\n')) {
        if (l.startsWith(field))
            return l.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets the kernel restart the peak-resident figure from the current one.
void resetPeak()
{
    // VmHWM is a high-water mark for the life of the process, so without this a later measurement
    // would still show the peak of an earlier one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// A logged-in panel (or, with logIn false, one whose server stays silent after the connection).
struct Fixture
{
    // Members go in reverse order: the client first, then the server, and the folder with the key
    // file last.
    QTemporaryDir dir;
    StarsServer server;
    Stars stars;
    // Owned by stars; null until open() looks it up.
    QTcpSocket *socket = nullptr;

    bool open(bool logIn)
    {
        QFile key(dir.filePath("bench.key"));
        if (!key.open(QIODevice::WriteOnly))
            return false;
        key.write("k0\n");
        key.close();
        // Listening comes first because the port is read from the server further down.
        if (!server.listen())
            return false;
        server.setKeyFile(key.fileName());
        if (!logIn)
            server.setMisbehaviour(StarsServer::Misbehaviour::Silent);
        stars.nameOnStarsLE->setText("Bench");
        stars.keyFileLE->setText(key.fileName());
        stars.hostLE->setText("127.0.0.1");
        stars.portLE->setText(QString::number(server.port()));
        socket = stars.findChild<QTcpSocket *>();
        stars.connectToStars();
        if (logIn)
            return QTest::qWaitFor([&] { return stars.client()->isConnected(); });
        // Server and client share this thread, so the wait has to keep the event loop running for
        // either to make progress.
        return QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::ConnectedState; });
    }
};

void flood(qint64 mib, bool logIn)
{
    Fixture f;
    if (!f.open(logIn))
        return;
    // Taken just before the reset, so that peak minus before is the growth during the flood. The
    // server's own buffers count too, as it runs in this process.
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    f.server.flood(mib * 1024 * 1024);
    const bool closed = QTest::qWaitFor(
        [&] { return f.socket->state() == QAbstractSocket::UnconnectedState; }, 60000);
    const qint64 closeMs = timer.elapsed();
    const qint64 peak = statusKiB("VmHWM:");
    std::printf("%lld MiB flood without LF, %s: %s after %lld ms, %lld KiB sent by then; "
                "RSS %lld KiB before, peak +%lld KiB\n",
                mib, logIn ? "logged in" : "before the challenge",
                closed ? "connection closed" : "STILL OPEN", closeMs,
                f.server.floodBytesSent() / 1024, before, peak - before);
}

void lineAtTheBound()
{
    Fixture f;
    if (!f.open(true))
        return;
    const QByteArray head = "Term1>Bench Help ";
    // The head has 17 bytes, so head and body together make maxLineLength - 1, and the LF brings
    // the line to exactly maxLineLength.
    const qsizetype body = StarsClient::maxLineLength - head.size() - 1;
    // Drops the lines of the log-in, which would otherwise end the wait for the reply at once.
    f.server.clearReceived();
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    f.server.sendRaw(head + QByteArray(body, 'x'));
    // Goes on only when the client holds the whole unfinished line, so that receiving it does not
    // count as handling it.
    if (!QTest::qWaitFor(
            [&] { return f.stars.client()->pendingLineBytes() == head.size() + body; }))
        return;
    const qint64 waiting = statusKiB("VmHWM:");

    // Splits the two phases. Both peaks are still compared with the same figure from before the
    // line.
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    f.server.sendRaw("\n");
    if (!QTest::qWaitFor([&] { return !f.server.receivedLines().isEmpty(); }, 60000))
        return;
    const qint64 handleMs = timer.elapsed();
    const qint64 handling = statusKiB("VmHWM:");
    std::printf("line at the bound (%lld bytes): RSS %lld KiB before, peak +%lld KiB while "
                "waiting for its LF, peak +%lld KiB while handling it (%lld ms to the reply)\n",
                qint64(StarsClient::maxLineLength), before, waiting - before, handling - before,
                handleMs);
}

void manyItems(int items)
{
    QString line = QStringLiteral("Term1>Bench Help");
    // 16 characters of head and two per item: 1000 items make 2016.
    line.reserve(16 + 2 * items);
    for (int i = 0; i < items; ++i)
        line += QStringLiteral(" a");
    QElapsedTimer timer;
    timer.start();
    AMsg msg;
    msg.parse(line);
    std::printf("%7d items (%lld chars): parsed in %lld ms\n", items, qint64(line.size()),
                timer.elapsed());
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to precede QApplication, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    flood(256, false);
    flood(256, true);
    lineAtTheBound();
    // If parsing is linear, the last step takes about 4 times as long as the one before; if
    // quadratic, about 16 times.
    for (int items : {1000, 10000, 100000, 1000000, 4000000})
        manyItems(items);
    return 0;
}
