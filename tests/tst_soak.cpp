// A minute of ordinary use under faults through the real main window (see SoakRig): fails on any
// stop that does not come, and prints the timeline that led to the first one. Before it, the
// judge itself is held to its rule on scripted motors, so that a soak that sees no missing stop
// is known to be able to see one.

#include "soakrig.h"
#include "stopjudge.h"
#include "virtualgamepad.h"

#include <QTest>

namespace {

// The soak's seed and length; the faults come about every 6 s (server), 6 s (a node) and 8 s
// (a controller), so that a minute holds several of each.
constexpr quint32 soakSeed = 39;
constexpr qint64 soakMs = 60000;
// Generous: a stop goes out within a poll of the program; this much leaves room for a machine
// running the whole suite on two cores.
constexpr qint64 soakGraceMs = 3000;
// The judge's grace in the scripted cases.
constexpr qint64 judgeGraceMs = 1000;

} // namespace

class tst_Soak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void judge_data();
    void judge();
    void soak();
};

void tst_Soak::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
}

// Lines "TIME input|motor MOTOR DIR", "TIME reach MOTOR 0|1 [program]", "TIME check"; the
// figures after the script.
void tst_Soak::judge_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("seen");
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("overtaken");
    QTest::addColumn<int>("runaways");
    QTest::addColumn<QList<qint64>>("nodeReturnDelays");
    QTest::addColumn<QList<qint64>>("programReturnDelays");

    QTest::newRow("stop within the grace")
        << QByteArray("0 reach 0 1\n0 input 0 1\n10 motor 0 1\n500 input 0 0\n520 motor 0 0\n"
                      "3000 check")
        << 1 << 0 << 0 << 0 << QList<qint64>() << QList<qint64>();
    QTest::newRow("motor runs on past the grace")
        << QByteArray("0 reach 0 1\n0 input 0 1\n10 motor 0 1\n500 input 0 0\n1400 check\n"
                      "1600 check\n3000 check\n4000 motor 0 0")
        << 0 << 1 << 0 << 1 << QList<qint64>() << QList<qint64>();
    QTest::newRow("motor runs the other way")
        << QByteArray("0 reach 1 1\n0 input 1 -1\n10 motor 1 -1\n500 input 1 1\n1600 check") << 0
        << 1 << 0 << 1 << QList<qint64>() << QList<qint64>();
    QTest::newRow("a reversal ends it")
        << QByteArray("0 reach 0 1\n0 input 0 1\n10 motor 0 1\n500 input 0 -1\n600 motor 0 -1\n"
                      "3000 check")
        << 1 << 0 << 0 << 0 << QList<qint64>() << QList<qint64>();
    QTest::newRow("grace starts at the node's return")
        << QByteArray("0 reach 0 1\n0 input 0 1\n10 motor 0 1\n100 reach 0 0\n200 input 0 0\n"
                      "5000 check\n6000 reach 0 1\n6040 motor 0 0\n9000 check")
        << 1 << 0 << 0 << 0 << QList<qint64> {40} << QList<qint64>();
    QTest::newRow("never stopped after the program's return")
        << QByteArray("0 reach 0 1\n0 input 0 1\n10 motor 0 1\n100 reach 0 0\n200 input 0 0\n"
                      "6000 reach 0 1 program\n6900 check\n7100 check")
        << 0 << 1 << 0 << 1 << QList<qint64>() << QList<qint64>();
    QTest::newRow("leaving again starts the grace anew")
        << QByteArray("0 reach 0 1\n0 input 0 1\n10 motor 0 1\n200 input 0 0\n700 reach 0 0\n"
                      "3000 check\n3000 reach 0 1 program\n3900 check\n3950 motor 0 0")
        << 1 << 0 << 0 << 0 << QList<qint64>() << QList<qint64> {950};
    QTest::newRow("a motor that never stops is one runaway")
        << QByteArray("0 reach 0 1\n0 input 0 1\n10 motor 0 1\n200 input 0 0\n1300 check\n"
                      "2000 input 0 1\n2500 input 0 -1\n3600 check\n4000 motor 0 0\n"
                      "4100 motor 0 1\n4200 input 0 0\n5300 check")
        << 0 << 3 << 0 << 2 << QList<qint64>() << QList<qint64>();
    QTest::newRow("input comes round before the stop")
        << QByteArray("0 reach 0 1\n0 input 0 1\n10 motor 0 1\n200 input 0 0\n300 input 0 1\n"
                      "3000 check")
        << 0 << 0 << 1 << 0 << QList<qint64>() << QList<qint64>();
    QTest::newRow("comes round while unreachable: not counted")
        << QByteArray("0 input 0 1\n10 motor 0 1\n200 input 0 0\n5000 input 0 1\n5000 reach 0 1\n"
                      "9000 check")
        << 0 << 0 << 0 << 0 << QList<qint64>() << QList<qint64>();
    QTest::newRow("the other motor is judged apart")
        << QByteArray("0 reach 0 1\n0 reach 1 1\n0 input 0 1\n0 input 1 1\n10 motor 0 1\n"
                      "10 motor 1 1\n200 input 0 0\n200 input 1 0\n250 motor 1 0\n1500 check")
        << 1 << 1 << 0 << 1 << QList<qint64>() << QList<qint64>();
}

void tst_Soak::judge()
{
    QFETCH(QByteArray, script);

    StopJudge judge(2, judgeGraceMs);
    QList<int> judgedMissing;
    judge.setMissingHandler([&](const StopJudge::Episode &e) { judgedMissing.append(e.motor); });
    for (const QByteArray &line : script.split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        QVERIFY2(w.size() >= 2, line.constData());
        const qint64 at = w.at(0).toLongLong();
        if (w.at(1) == "check") {
            judge.check(at);
            continue;
        }
        QVERIFY2(w.size() >= 4, line.constData());
        const int motor = w.at(2).toInt();
        const int value = w.at(3).toInt();
        if (w.at(1) == "input")
            judge.setInput(motor, value, at);
        else if (w.at(1) == "motor")
            judge.setMotor(motor, value, at);
        else if (w.at(1) == "reach")
            judge.setReachable(motor, value != 0, w.value(4) == "program", at);
        else
            QFAIL(line.constData());
    }
    const StopJudge::Figures &f = judge.figures();
    QTEST(f.seen, "seen");
    QTEST(f.missing, "missing");
    QTEST(f.overtaken, "overtaken");
    QTEST(f.runaways, "runaways");
    QCOMPARE(int(judgedMissing.size()), f.missing);
    QTEST(f.nodeReturnDelays, "nodeReturnDelays");
    QTEST(f.programReturnDelays, "programReturnDelays");
}

void tst_Soak::soak()
{
    SoakRig::Options options;
    options.seed = soakSeed;
    options.durationMs = soakMs;
    options.restartMs = 6000;
    options.nodeFaultMs = 6000;
    options.replugMs = 8000;
    options.graceMs = soakGraceMs;
    SoakRig rig(options);
    QVERIFY2(rig.start(), qPrintable(rig.error()));
    rig.run();
    QVERIFY2(rig.error().isEmpty(), qPrintable(rig.error()));

    const StopJudge::Figures &f = rig.judge().figures();
    const SoakRig::Counts &c = rig.counts();
    qInfo("stops expected %d, seen %d, missing %d in %d runaway motions (overtaken by the input: "
          "%d)",
          f.expected(), f.seen, f.missing, f.runaways, f.overtaken);
    qInfo("%d steps, %d server restarts (program first %d, node first %d), %d node leaves, "
          "%d re-plugs; %d stop and %d move lines reached the nodes",
          c.steps, c.restarts, c.programFirst, c.nodeFirst, c.nodeLeaves, c.replugs, c.stopLines,
          c.moveLines);
    if (f.missing > 0) {
        for (const QString &line : rig.firstMissingTimeline())
            qInfo("%s", qPrintable(line));
    }
    QVERIFY2(f.missing == 0,
             qPrintable(QStringLiteral("%1 of %2 stops missing; %3")
                            .arg(f.missing)
                            .arg(f.expected())
                            .arg(rig.firstMissingTimeline().value(0))));
    // The run did what it is for: faults of every kind, and stops to judge.
    QVERIFY(c.restarts >= 2);
    QVERIFY(c.nodeLeaves >= 2);
    QVERIFY(c.replugs >= 2);
    // Well below what a run judges (9 to 24 seen here, fewest on 2 loaded cores).
    QVERIFY(f.expected() >= 3);
}

QTEST_MAIN(tst_Soak)
#include "tst_soak.moc"
