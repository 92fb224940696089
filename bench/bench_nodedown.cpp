// Figures for a node that is not there: the real main window, a virtual controller and a
// loopback server in a thread of its own that answers for absent nodes as a real server does
// ("Er: Stage is down."). A stick is held past an ASSIGN threshold with a hand's noise, so that
// every poll's change fires the action again: the lines that reach the server, the server's
// answers, and the log lines the program writes for them, per second.
//
// Prints figures only; nothing here judges them.
//
//   bench_nodedown [--seconds S]
//     --seconds  how long the stick is held (default 10)

#include "app/configstore.h"
#include "bench/benchfigures.h"
#include "bench/paddriver.h"
#include "bench/serverthread.h"
#include "mapping/body.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>

namespace {

constexpr int leftX = 0;

int run(int seconds)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary directory");
    ServerThread server(dir.filePath(QStringLiteral("bench.key")));
    if (server.error())
        return fail(server.error());
    server.run([](StarsServer &s) { s.setBounceUnknown(true); });
    std::atomic<long long> sent {0};
    server.onLine([&sent](const QByteArray &line) {
        if (line.startsWith("Vexlor>Stage "))
            ++sent;
    });

    const QByteArray config = "Name_On_STARS Vexlor\nSTARS_Server 127.0.0.1\nSTARS_Port "
        + QByteArray::number(server.port()) + "\nKey_File_Name \"" + server.keyFile().toUtf8()
        + "\"\n"
          "ACTION JogP \"Jog +\" Stage JogPlus\n"
          "CONTROLLER C1 \"*\" \"*\"\n"
          "BUTTON A_LX leftx \"Left X\"\n"
          "ASSIGN plus C1 A_LX 1 0.5 JogP\n";
    const QString path = dir.filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) < 0)
        return fail("cannot write the configuration");
    file.close();
    ConfigStore store;
    if (!store.read(path))
        return fail("cannot read the configuration");

    Body body(store);
    body.show();
    long long logged = 0;
    long long saidDown = 0;
    QObject::connect(&body, &Body::log, &body, [&](const QString &msg) {
        ++logged;
        if (msg.endsWith(QLatin1String("is down: JogPlus not done")))
            ++saidDown;
    });
    VirtualGamepad pad(QStringLiteral("Held Pad"));
    if (!pad.isAttached())
        return fail("cannot attach a virtual controller");
    if (!waitUntil([&] { return body.padsLayout_->count() == 1 && server.loggedIn(); }))
        return fail("the controller or the log-in did not come");
    runEventLoopFor(300);

    const long long sentBefore = sent;
    const long long loggedBefore = logged;
    const long long downBefore = saidDown;
    QElapsedTimer wall;
    wall.start();
    {
        // Held at 0.8 with +-300 counts of noise, a new reading every millisecond.
        PadDriver stick(
            [&pad] {
                pad.setAxis(leftX, qint16(26214 + QRandomGenerator::global()->bounded(-300, 301)));
                return true;
            },
            std::chrono::milliseconds(1));
        stick.start();
        runEventLoopFor(seconds * 1000);
    }
    const double s = double(wall.nsecsElapsed()) / 1e9;
    runEventLoopFor(500);
    std::printf("stick held %.1f s on an ASSIGN to a node that is down\n", s);
    std::printf("  lines to the node:        %lld (%.1f/s)\n", sent - sentBefore,
                double(sent - sentBefore) / s);
    std::printf("  \"is down\" log lines:      %lld (%.2f/s)\n", saidDown - downBefore,
                double(saidDown - downBefore) / s);
    std::printf("  all log lines:            %lld (%.1f/s; each line sent is logged too)\n",
                logged - loggedBefore, double(logged - loggedBefore) / s);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    VirtualGamepad::setHeadlessHints();
    int seconds = 10;
    readIntOptions(QCoreApplication::arguments(), {{QStringLiteral("--seconds"), &seconds}});
    return run(seconds);
}
