#include "app/framepacer.h"
#include "input/sdl3c.h"
#include "virtualgamepad.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

// A window that counts how often it was painted.
class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

} // namespace

// The display's frames: on a timer of their own, or right after the controllers' polls when
// those come every few milliseconds.
class tst_FramePacer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void onItsOwnTimer();
    void afterPolls();
    void waitsForAQuietPoll_data();
    void waitsForAQuietPoll();
    void backToItsOwnTimer();
    void pumpChoosesThePace_data();
    void pumpChoosesThePace();
};

void tst_FramePacer::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
}

void tst_FramePacer::onItsOwnTimer()
{
    FramePacer pacer;
    int frames = 0;
    connect(&pacer, &FramePacer::frame, this, [&frames] { ++frames; });
    pacer.request();
    pacer.request();
    QTRY_COMPARE(frames, 1);
    // Polls do not drive this pacer.
    pacer.request();
    pacer.polled(false);
    QCOMPARE(frames, 1);
    QTRY_COMPARE(frames, 2);
    QTest::qWait(3 * FramePacer::frameMs);
    QCOMPARE(frames, 2);
}

void tst_FramePacer::afterPolls()
{
    FramePacer pacer;
    // Time passes only where the test says so: a busy machine changes nothing.
    qint64 now = 1000;
    pacer.setClock([&now] { return now; });
    pacer.setFollowPolls(true);
    QVERIFY(pacer.followsPolls());
    PaintCounter window;
    window.resize(120, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    int frames = 0;
    connect(&pacer, &FramePacer::frame, &window, [&frames, &window] {
        ++frames;
        window.update();
    });

    // The poller hears when a poll is wanted, and how soon.
    QSignalSpy waits(&pacer, &FramePacer::waitsForPoll);

    // Nothing comes until a poll.
    pacer.request();
    QCOMPARE(waits.count(), 1);
    QCOMPARE(waits.at(0).at(0).toInt(), 0);
    QTest::qWait(3 * FramePacer::frameMs);
    QCOMPARE(frames, 0);
    const int paintsBefore = window.paints;
    pacer.polled(false);
    QCOMPARE(frames, 1);
    // Painted before the poll's turn ends, not later in the event loop.
    QCOMPARE(window.paints, paintsBefore + 1);

    // A poll with nothing asked shows nothing, and wants no poll.
    pacer.polled(false);
    QCOMPARE(frames, 1);
    QCOMPARE(waits.count(), 1);

    // Asked again at once, the frame waits for its time and then for the next poll; the poll
    // that came too early asks for another at the frame's time.
    pacer.request();
    QCOMPARE(waits.count(), 2);
    QVERIFY(waits.at(1).at(0).toInt() > 0);
    QVERIFY(waits.at(1).at(0).toInt() <= FramePacer::frameMs);
    pacer.polled(false);
    QCOMPARE(frames, 1);
    QCOMPARE(waits.count(), 3);
    QVERIFY(waits.at(2).at(0).toInt() <= waits.at(1).at(0).toInt());
    QTest::qWait(2 * FramePacer::frameMs);
    QCOMPARE(frames, 1);
    now += 2 * FramePacer::frameMs;
    pacer.polled(false);
    QCOMPARE(frames, 2);
    QCOMPARE(waits.count(), 3);
}

void tst_FramePacer::waitsForAQuietPoll_data()
{
    // Milliseconds from the last frame to a poll, whether that poll read a change, and whether it
    // shows the frame asked for; if not, how soon the poller is asked to poll again.
    QTest::addColumn<int>("since");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("pollIn");

    const int frame = FramePacer::frameMs;
    const int longest = FramePacer::longestWaitForQuietPoll;
    QTest::newRow("before its time") << frame - 1 << false << false << 1;
    QTest::newRow("on time, a quiet poll") << frame << false << true << 0;
    QTest::newRow("on time, a poll that read a change") << frame << true << false << 0;
    QTest::newRow("late, a poll that read a change") << frame + longest - 1 << true << false << 0;
    QTest::newRow("changes hold it back only so long") << frame + longest << true << true << 0;
}

void tst_FramePacer::waitsForAQuietPoll()
{
    QFETCH(int, since);
    QFETCH(bool, changed);
    QFETCH(bool, shown);
    QFETCH(int, pollIn);

    FramePacer pacer;
    qint64 now = 1000;
    pacer.setClock([&now] { return now; });
    pacer.setFollowPolls(true);
    int frames = 0;
    connect(&pacer, &FramePacer::frame, this, [&frames] { ++frames; });

    // The first frame has nothing to wait for.
    pacer.request();
    pacer.polled(true);
    QCOMPARE(frames, 1);

    pacer.request();
    now += since;
    QSignalSpy waits(&pacer, &FramePacer::waitsForPoll);
    pacer.polled(changed);
    QCOMPARE(frames, shown ? 2 : 1);
    if (shown) {
        QVERIFY(waits.isEmpty());
        return;
    }
    QCOMPARE(waits.count(), 1);
    QCOMPARE(waits.at(0).at(0).toInt(), pollIn);
    // Held back, it comes with the next quiet poll once its time has come.
    now += pollIn;
    pacer.polled(false);
    QCOMPARE(frames, 2);
}

void tst_FramePacer::backToItsOwnTimer()
{
    FramePacer pacer;
    int frames = 0;
    connect(&pacer, &FramePacer::frame, this, [&frames] { ++frames; });
    pacer.setFollowPolls(true);
    pacer.request();
    QTest::qWait(2 * FramePacer::frameMs);
    QCOMPARE(frames, 0);
    // A frame asked for while following polls is not lost when the polls stop leading.
    pacer.setFollowPolls(false);
    QVERIFY(!pacer.followsPolls());
    QTRY_COMPARE(frames, 1);
}

void tst_FramePacer::pumpChoosesThePace_data()
{
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("follows");

    QTest::newRow("1 ms") << 1 << true;
    QTest::newRow("4 ms") << 4 << true;
    QTest::newRow("5 ms") << 5 << false;
    QTest::newRow("10 ms, the default") << 10 << false;
}

void tst_FramePacer::pumpChoosesThePace()
{
    QFETCH(int, interval);
    QFETCH(bool, follows);

    FramePacer &pacer = FramePacer::instance();
    {
        SDL3c pump;
        pump.setPollInterval(interval);
        QVERIFY(!pacer.followsPolls());
        // A frame asked for before the polls start (the start-up's log lines) comes without
        // waiting for a controller to change.
        int frames = 0;
        // Goes with this row, whichever way the row ends.
        QObject counting;
        connect(&pacer, &FramePacer::frame, &counting, [&frames] { ++frames; });
        pacer.request();
        pump.start();
        // Frames follow polls only from the poll thread, where SDL allows one.
        const bool threads = SDL3c::pollsFromThread;
        QCOMPARE(pacer.followsPolls(), follows && threads);
        QTRY_COMPARE(frames, 1);

        // Changed while polling, the pace changes with it.
        pump.setPollInterval(follows ? 10 : 1);
        QCOMPARE(pacer.followsPolls(), !follows && threads);
        pump.setPollInterval(interval);
        QCOMPARE(pacer.followsPolls(), follows && threads);

        // With the pump polling, a frame asked for comes either way.
        pacer.request();
        QTRY_COMPARE(frames, 2);
    }
    // Without the pump, frames are on their own timer again.
    QVERIFY(!pacer.followsPolls());
}

QTEST_MAIN(tst_FramePacer)
#include "tst_framepacer.moc"
