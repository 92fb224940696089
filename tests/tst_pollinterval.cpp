/*
 * Follows a poll interval from a configuration line to the running pump, then tries the pump by
 * itself. The table-driven test writes each row to a file, reads it through ConfigStore, and
 * compares both ConfigCheck's findings and the interval SDL3c runs with. The other tests set the
 * interval directly: one changes it under a running pump, the other sends a virtual controller's
 * button changes through it. The rows rely on the working directory that initTestCase() enters,
 * and cleanup() clears the file between them.
 */
#include "app/configstore.h"
#include "input/sdl3c.h"
#include "mapping/configcheck.h"
#include "virtualgamepad.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
    void pressesAtEveryInterval_data();
    void pressesAtEveryInterval();

private:
    QTemporaryDir dir_;
    QString previousDir_;
};

void tst_PollInterval::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
    QVERIFY(dir_.isValid());
    previousDir_ = QDir::currentPath();
    // The rows read the file by its bare name, so the expected findings can begin with "poll.cfg:"
    // whatever the temporary directory is called.
    QVERIFY(QDir::setCurrent(dir_.path()));
}

// Runs after each data row too; where a test wrote no file, the failed removal is ignored.
void tst_PollInterval::cleanup()
{
    QFile::remove(QStringLiteral("poll.cfg"));
}

void tst_PollInterval::fromConfiguration_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QStringList>("findings");

    // The one finding expected for a bad value: wrong(2, "99") begins with poll.cfg:2: and quotes
    // 99 as it was written.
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
    // A key without a value is a finding with empty quotes, unlike a missing line, which is none.
    QTest::newRow("no value") << QByteArray("Poll_Interval\n") << 10 << wrong(1, "");
    QTest::newRow("the last line counts, a good one")
        << QByteArray("Poll_Interval 0\nPoll_Interval 3\n") << 3 << QStringList();
    // The good 3 before it is not fallen back on: the wrong last line gives the default of 10.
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
    // An empty file has no finding and yet no value, hence the second condition. It and the wrong
    // values both reach the default through value_or() below.
    QCOMPARE(read.has_value(), findings.isEmpty() && !lines.isEmpty());
    SDL3c pump;
    pump.setPollInterval(read.value_or(SDL3c::defaultPollInterval));
    QVERIFY(!pump.isPolling());
    pump.start();
    QVERIFY(pump.isPolling());
    QCOMPARE(pump.runningInterval(), interval);
    // Fast polls come from a thread of their own where SDL allows it, slower ones from the GUI
    // thread's timer.
    QCOMPARE(pump.pollsOnThread(),
             SDL3c::pollsFromThread && interval <= SDL3c::longestThreadedPoll);
}

void tst_PollInterval::changedWhilePolling()
{
    SDL3c pump;
    QCOMPARE(pump.pollInterval(), SDL3c::defaultPollInterval);
    pump.start();
    QCOMPARE(pump.runningInterval(), 10);
    QVERIFY(!pump.pollsOnThread());

    // Taken by the running pump without a new start(), moving it from the timer to the thread
    // where SDL allows one.
    pump.setPollInterval(2);
    QCOMPARE(pump.runningInterval(), 2);
    QCOMPARE(pump.pollsOnThread(), SDL3c::pollsFromThread);
    // A new start keeps the interval.
    pump.start();
    QCOMPARE(pump.runningInterval(), 2);
    pump.setPollInterval(4);
    QCOMPARE(pump.runningInterval(), 4);
    QCOMPARE(pump.pollsOnThread(), SDL3c::pollsFromThread);

    // Back to the timer: the thread is gone, not polling beside it.
    pump.setPollInterval(5);
    QCOMPARE(pump.runningInterval(), 5);
    QVERIFY(!pump.pollsOnThread());
    QVERIFY(pump.isPolling());
}

void tst_PollInterval::pressesAtEveryInterval_data()
{
    QTest::addColumn<int>("interval");
    // The rows lie on both sides of the change from thread to timer, between 4 and 5 ms; where SDL
    // allows no thread, the timer serves them all.
    QTest::newRow("1 ms, the poll thread") << 1;
    QTest::newRow("4 ms, the poll thread") << 4;
    QTest::newRow("5 ms, the timer") << 5;
    QTest::newRow("10 ms, the timer") << 10;
}

void tst_PollInterval::pressesAtEveryInterval()
{
    QFETCH(int, interval);

    SDL3c pump;
    pump.setPollInterval(interval);
    // Both spies listen before the pump starts and the controller exists, so no early signal is
    // missed.
    QSignalSpy connected(&pump, &SDL3c::padConnected);
    QSignalSpy changes(&pump, &SDL3c::statChanged);
    pump.start();
    VirtualGamepad pad;
    QVERIFY(connected.wait());

    // Press, release, press: each is seen, in order, with nothing but the pump polling.
    for (const bool down : {true, false, true}) {
        QVERIFY(pad.setButton(0, down));
        QVERIFY(changes.wait());
        // Taking the newest signal out leaves its pad as the one to check, and the next wait()
        // needs a fresh signal.
        const Pad *changed = qvariant_cast<Pad *>(changes.takeLast().at(0));
        QVERIFY(changed);
        QCOMPARE(changed->instanceId(), pad.instanceId());
        QCOMPARE(changed->lastChangedValue(), down ? 1.0 : 0.0);
    }
    QVERIFY(pad.detach());
    QSignalSpy disconnected(&pump, &SDL3c::padDisconnected);
    QVERIFY(disconnected.wait());
}

QTEST_MAIN(tst_PollInterval)
#include "tst_pollinterval.moc"
