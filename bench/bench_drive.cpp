// Figures for a stick held on a drive through the real main window, a virtual controller, the
// STARS server of starslite and a simulated stage node on 127.0.0.1: the stick is pushed out once
// and then held with jitter (+-2000 counts every poll) for the given time. Printed: the lines
// that reached the node (moves, repeats, anything else), the stage's position reports that kept
// flowing meanwhile, and the time from the push to the move's arrival at the node.
//
// Prints figures only; nothing here judges them.
//
//   bench_drive [--seconds S]
//     --seconds  how long the stick is held (default 10)

#include "app/configstore.h"
#include "bench/benchfigures.h"
#include "mapping/body.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/stage/stagenode.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

constexpr int leftX = 0;
const QByteArray moveLine = "Vexlor>Stage1.X1 ScanCw";

} // namespace

int main(int argc, char **argv)
{
    useOffscreenUnlessSet();
    VirtualGamepad::setHeadlessHints();
    QApplication app(argc, argv);
    int seconds = 10;
    readIntOptions(app.arguments(), {{QStringLiteral("--seconds"), &seconds}});

    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary directory");
    for (const char *node : {"Vexlor", "Stage1"}) {
        if (!writeFile(dir.filePath(QString::fromLatin1(node) + QStringLiteral(".key")),
                       QByteArray(node) + "-key\n"))
            return fail("cannot write a key file");
    }
    StarsServer server;
    server.setKeyFolder(dir.path());
    server.setRecording(false);
    if (!server.listen())
        return fail("the server does not listen");

    StageController::Settings settings;
    // Far enough for the whole hold: the motor must not reach a switch and stop by itself.
    settings.motor.speed = 100;
    StageNode stage("Stage1", {"X1"}, settings);
    stage.setPollInterval(20);
    QList<QByteArray> toStage;
    int positions = 0;
    QObject::connect(&stage, &StageNode::lineReceived, &stage, [&](const QByteArray &line) {
        if (line.startsWith("Vexlor>"))
            toStage.append(line);
    });
    QObject::connect(&stage, &StageNode::lineSent, &stage, [&](const QByteArray &line) {
        if (line.contains("_ChangedValue"))
            ++positions;
    });
    stage.connectToServer(QStringLiteral("127.0.0.1"), server.port(),
                          dir.filePath(QStringLiteral("Stage1.key")));
    if (!waitFor([&] { return stage.state() == StageNode::State::LoggedIn; }, 5000))
        return fail("the stage did not log in");

    const QString config = dir.filePath(QStringLiteral("config.cfg"));
    if (!writeFile(config,
                   "Name_On_STARS Vexlor\nSTARS_Server 127.0.0.1\nSTARS_Port "
                       + QByteArray::number(server.port()) + "\nKey_File_Name \""
                       + dir.filePath(QStringLiteral("Vexlor.key")).toUtf8()
                       + "\"\nCONTROLLER C1 \"*\" \"*\"\nBUTTON A_LX leftx \"Left X\"\n"
                         "DRIVE Dr \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop\n"))
        return fail("cannot write the configuration");
    ConfigStore store;
    if (!store.read(config))
        return fail("cannot read the configuration");
    Body body(store);
    body.show();
    if (!waitFor([&] { return body.stars_->client()->isConnected(); }, 5000))
        return fail("the program did not log in");

    VirtualGamepad pad;
    if (!pad.isAttached())
        return fail("no virtual controller");
    if (!waitFor([&] { return panelValueLabel(body, 0, QStringLiteral("leftx")) != nullptr; },
                 5000))
        return fail("the controller was not opened");

    const double startCpu = processCpuSeconds();
    QElapsedTimer pushed;
    pushed.start();
    pad.setAxis(leftX, 26000);
    if (!waitFor([&] { return toStage.contains(moveLine); }, 5000))
        return fail("the move did not reach the node");
    const double moveMs = pushed.nsecsElapsed() / 1e6;

    // Held out, never still: a new reading at every poll.
    QTimer jitter;
    QObject::connect(&jitter, &QTimer::timeout, &jitter, [&pad] {
        pad.setAxis(leftX, qint16(26000 + QRandomGenerator::global()->bounded(-2000, 2001)));
    });
    jitter.start(10);
    const qsizetype positionsBefore = positions;
    runEventLoopFor(seconds * 1000);
    jitter.stop();

    const qsizetype moves = toStage.count(moveLine);
    std::printf("DRIVE held %d s with jitter, against the simulated stage through the server\n",
                seconds);
    std::printf("  lines to the node:      %lld (goal 1)\n",
                static_cast<long long>(toStage.size()));
    std::printf("  moves (ScanCw):         %lld\n", static_cast<long long>(moves));
    std::printf("  repeats of the move:    %lld (goal 0)\n",
                static_cast<long long>(moves > 0 ? moves - 1 : 0));
    std::printf("  other lines:            %lld\n", static_cast<long long>(toStage.size() - moves));
    std::printf("  position reports while held: %lld (about 2 a second)\n",
                static_cast<long long>(positions - positionsBefore));
    std::printf("  push to move at the node: %.2f ms\n", moveMs);
    std::printf("  CPU while held (program, server and stage in one process): %.2f s\n",
                processCpuSeconds() - startCpu);
    // Left before it goes: a node destroyed while connected hears its socket close after its poll
    // timer is gone.
    stage.disconnectFromServer();
    return 0;
}
