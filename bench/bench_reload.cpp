// Figures for reading the configuration again while the window runs: the example configuration
// (with LIVE_RELOAD on) through the real main window, logged in to starslite on 127.0.0.1, with a
// virtual controller whose button and stick are held, and a node that floods a reading the
// configuration watches. Reloads in a row with Ctrl+R; printed: the time of each reload (p50,
// p99, max) and the resident memory before the first, after the first and after the last.
//
// Prints figures only; nothing here judges them.
//
//   bench_reload [--reloads N]
//     --reloads  how many reloads in a row (default 200)

#include "app/configstore.h"
#include "bench/benchfigures.h"
#include "mapping/body.h"
#include "stars/starsclient.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    useOffscreenUnlessSet();
    VirtualGamepad::setHeadlessHints();
    QApplication app(argc, argv);
    int reloads = 200;
    readIntOptions(app.arguments(), {{QStringLiteral("--reloads"), &reloads}});

    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary directory");
    if (!writeFile(dir.filePath(QStringLiteral("Vexlor.key")), "Vexlor-key\n"))
        return fail("cannot write a key file");
    StarsServer server;
    server.setKeyFolder(dir.path());
    server.setRecording(false);
    server.setBounceUnknown(true);
    if (!server.listen())
        return fail("the server does not listen");

    QFile example(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    if (!example.open(QIODevice::ReadOnly))
        return fail("cannot read the example configuration");
    const QString config = dir.filePath(QStringLiteral("config.cfg"));
    // The example, pointed at this server, with a reading that the flood below feeds.
    if (!writeFile(config,
                   example.readAll() + "\nLIVE_RELOAD on\nWATCH Flood \"Flood\" Flooder\n"
                       + "STARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(server.port())
                       + "\nKey_File_Name \"" + dir.filePath(QStringLiteral("Vexlor.key")).toUtf8()
                       + "\"\n"))
        return fail("cannot write the configuration");
    ConfigStore store;
    if (!store.read(config))
        return fail("cannot read the configuration");
    Body body(store);
    int reloaded = 0;
    QString refusal;
    QObject::connect(&body, &Body::log, &body, [&](const QString &line) {
        if (line.startsWith(QLatin1String("Reloaded ")))
            ++reloaded;
        else if (line.contains(QLatin1String("not reloaded")))
            refusal = line;
    });
    body.show();
    if (!waitFor([&] { return body.stars_->client()->isConnected(); }, 5000))
        return fail("the program did not log in");

    VirtualGamepad pad;
    if (!pad.isAttached())
        return fail("no virtual controller");
    if (!waitFor([&] { return panelValueLabel(body, 0, QStringLiteral("leftx")) != nullptr; },
                 5000))
        return fail("the controller was not opened");
    pad.setButton(0, true);
    pad.setAxis(0, 20000);

    // The reading floods: a value event every millisecond.
    int value = 0;
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, &flood, [&] {
        server.sendLine("Flooder>Vexlor _ChangedValue " + QByteArray::number(++value));
    });
    flood.start(1);
    static_cast<void>(waitFor([] { return false; }, 500));

    std::vector<qint64> ns;
    long afterFirst = 0;
    const long before = residentKiB();
    QElapsedTimer timer;
    for (int i = 0; i < reloads; ++i) {
        timer.start();
        QTest::keyClick(&body, Qt::Key_R, Qt::ControlModifier);
        ns.push_back(timer.nsecsElapsed());
        // Let the window settle as it would between two reloads made by hand.
        static_cast<void>(waitFor([] { return false; }, 20));
        if (i == 0)
            afterFirst = residentKiB();
    }
    static_cast<void>(waitFor([] { return false; }, 500));
    const long after = residentKiB();
    flood.stop();
    const Spread spread = spreadOf(ns);
    std::printf("reloads: %d of the example configuration, a button and a stick held, a reading "
                "flooding\n",
                reloads);
    std::printf("reload time: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", spread.p50, spread.p99,
                spread.max);
    std::printf("RSS: %.1f MB before, %.1f MB after the first, %.1f MB after the last (%+.1f MB "
                "from the first)\n",
                before / 1024.0, afterFirst / 1024.0, after / 1024.0,
                (after - afterFirst) / 1024.0);
    std::printf("reading events handed in: %d; reloads done: %d%s%s\n", value, reloaded,
                refusal.isEmpty() ? "" : "; refused: ", qPrintable(refusal));
    return 0;
}
