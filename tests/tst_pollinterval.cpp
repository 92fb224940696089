#include "app/configstore.h"
#include "input/sdl3c.h"
#include "mapping/configcheck.h"
#include "virtualgamepad.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

// Poll_Interval: the period of the controller pump, read from the configuration and checked by
// -check.
class tst_PollInterval : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fromConfiguration_data();
    void fromConfiguration();
    void changedWhilePolling();
    void clockTicks();

private:
    QTemporaryDir dir_;
    QString previousDir_;
};

void tst_PollInterval::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
    QVERIFY(dir_.isValid());
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void tst_PollInterval::cleanup()
{
    QFile::remove(QStringLiteral("poll.cfg"));
}

void tst_PollInterval::fromConfiguration_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("findings");

    const auto wrong = [](int line, const char *text) {
        return QStringList {
            QStringLiteral("poll.cfg:%1: Poll_Interval \"%2\" is not a whole number "
                           "of milliseconds from 1 to 10; the pump polls every "
                           "10 ms")
                .arg(line)
                .arg(QLatin1String(text))};
    };
    QTest::newRow("no line: every 10 ms") << QByteArray() << 10 << QStringList();
    QTest::newRow("1, the shortest") << QByteArray("Poll_Interval 1\n") << 1 << QStringList();
    QTest::newRow("10, the longest") << QByteArray("Poll_Interval 10\n") << 10 << QStringList();
    QTest::newRow("key in any case")
        << QByteArray("POLL_INTERVAL 4 # faster\n") << 4 << QStringList();
    QTest::newRow("0 is below the range") << QByteArray("Poll_Interval 0\n") << 10 << wrong(1, "0");
    QTest::newRow("11 is above the range")
        << QByteArray("Poll_Interval 11\n") << 10 << wrong(1, "11");
    QTest::newRow("negative") << QByteArray("Poll_Interval -2\n") << 10 << wrong(1, "-2");
    QTest::newRow("not a number") << QByteArray("Poll_Interval abc\n") << 10 << wrong(1, "abc");
    QTest::newRow("not a whole number")
        << QByteArray("Poll_Interval 5.5\n") << 10 << wrong(1, "5.5");
    QTest::newRow("no value") << QByteArray("Poll_Interval\n") << 10 << wrong(1, "");
    QTest::newRow("the last line counts, a good one")
        << QByteArray("Poll_Interval 0\nPoll_Interval 3\n") << 3 << QStringList();
    QTest::newRow("the last line counts, a wrong one")
        << QByteArray("Poll_Interval 3\nPoll_Interval 99\n") << 10 << wrong(2, "99");
}

void tst_PollInterval::fromConfiguration()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, interval);
    QFETCH(QStringList, findings);

    QFile file(QStringLiteral("poll.cfg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(lines), lines.size());
    file.close();
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("poll.cfg")));

    QCOMPARE(ConfigCheck(store).findings(), findings);

    const std::optional<int> read
        = SDL3c::pollIntervalOf(store.value(QStringLiteral("Poll_Interval")));
    QCOMPARE(read.has_value(), findings.isEmpty() && !lines.isEmpty());
    SDL3c pump;
    QVERIFY(!pump.pollClock().isActive());
    pump.setPollInterval(read.value_or(SDL3c::defaultPollInterval));
    pump.start();
    const PollClock &clock = pump.pollClock();
    QVERIFY(clock.isActive());
    // Read back from the running clock itself.
    QCOMPARE(clock.interval(), interval);
#ifdef Q_OS_LINUX
    QVERIFY(clock.isKernelTimer());
#endif
}

void tst_PollInterval::changedWhilePolling()
{
    SDL3c pump;
    QCOMPARE(pump.pollInterval(), SDL3c::defaultPollInterval);
    pump.start();
    QCOMPARE(pump.pollClock().interval(), 10);
    pump.setPollInterval(2);
    QCOMPARE(pump.pollClock().interval(), 2);
    QVERIFY(pump.pollClock().isActive());
    // A new start keeps the interval.
    pump.start();
    QCOMPARE(pump.pollClock().interval(), 2);
}

void tst_PollInterval::clockTicks()
{
    PollClock clock;
    int ticks = 0;
    connect(&clock, &PollClock::tick, this, [&ticks] { ++ticks; });
    clock.setInterval(1);
    QCOMPARE(clock.interval(), 1);
    QTest::qWait(20);
    QCOMPARE(ticks, 0);

    clock.start();
    QTRY_VERIFY(ticks >= 3);

    // A loop that was busy for many periods polls once, not once for every period it missed.
    QThread::msleep(30);
    const int beforeBusy = ticks;
    QCoreApplication::processEvents();
    QVERIFY2(
        ticks - beforeBusy >= 1 && ticks - beforeBusy <= 2,
        qPrintable(QStringLiteral("%1 ticks after 30 missed periods").arg(ticks - beforeBusy)));

    // No tick beyond its periods: 50 ms at 10 ms give about 5.
    clock.setInterval(10);
    QCOMPARE(clock.interval(), 10);
    const int beforeSlower = ticks;
    QTest::qWait(50);
    QVERIFY2(ticks - beforeSlower <= 10,
             qPrintable(QStringLiteral("%1 ticks in 50 ms at 10 ms").arg(ticks - beforeSlower)));

    clock.setInterval(1);
    clock.stop();
    QVERIFY(!clock.isActive());
    QCoreApplication::processEvents();
    const int stoppedAt = ticks;
    QTest::qWait(30);
    QCOMPARE(ticks, stoppedAt);

    // Started again, it keeps its interval.
    clock.start();
    QCOMPARE(clock.interval(), 1);
    QTRY_VERIFY(ticks >= stoppedAt + 3);
}

QTEST_GUILESS_MAIN(tst_PollInterval)
#include "tst_pollinterval.moc"
