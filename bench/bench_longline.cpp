// Prints what a very long incoming line costs the client: resident memory while the line waits
// for its LF, the peak when it is finally handled, and how parsing time grows with the number of
// items on a line. Loopback only; asserts nothing.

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
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void longLine(qsizetype mib)
{
    QTemporaryDir dir;
    QFile key(dir.filePath("bench.key"));
    if (!key.open(QIODevice::WriteOnly))
        return;
    key.write("k0\n");
    key.close();

    StarsServer server;
    if (!server.listen())
        return;
    server.setKeyFile(key.fileName());
    Stars stars;
    stars.nameOnStarsLE->setText("Bench");
    stars.keyFileLE->setText(key.fileName());
    stars.hostLE->setText("127.0.0.1");
    stars.portLE->setText(QString::number(server.port()));
    stars.connectToStars();
    if (!QTest::qWaitFor([&] { return stars.isConnected(); }))
        return;
    auto *socket = stars.findChild<QTcpSocket *>();

    // Sent in 1 MiB pieces, each taken in by the client before the next, so that the server's
    // side of this process holds no copy of the line while the client's cost is measured.
    const qsizetype size = mib * 1024 * 1024;
    server.clearReceived();
    const qint64 before = statusKiB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    server.sendRaw("Term1>Bench Help ");
    const QByteArray piece(1024 * 1024, 'x');
    for (qsizetype sent = 0; sent < size; sent += piece.size()) {
        server.sendRaw(piece);
        if (!QTest::qWaitFor([&] { return socket->bytesAvailable() >= sent + piece.size(); },
                             60000))
            return;
    }
    const qint64 bufferMs = timer.elapsed();
    const qint64 buffered = statusKiB("VmRSS:");
    const qint64 bufferPeak = statusKiB("VmHWM:");

    resetPeak();
    timer.restart();
    server.sendRaw("\n");
    if (!QTest::qWaitFor([&] { return !server.receivedLines().isEmpty(); }, 600000))
        return;
    const qint64 handleMs = timer.elapsed();
    const qint64 handlePeak = statusKiB("VmHWM:");

    std::printf("%4lld MiB line: RSS %lld KiB before, +%lld KiB while waiting for LF "
                "(peak +%lld KiB, %lld ms), peak +%lld KiB while handling it (%lld ms)\n",
                qint64(mib), before, buffered - before, bufferPeak - before, bufferMs,
                handlePeak - before, handleMs);
}

void manyItems(int items)
{
    QString line = QStringLiteral("Term1>Bench Help");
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (qsizetype mib : {1, 8, 32, 64})
        longLine(mib);
    for (int items : {1000, 10000, 100000, 1000000, 4000000})
        manyItems(items);
    return 0;
}
