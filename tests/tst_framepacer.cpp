#include "app/framepacer.h"
#include "input/sdl3c.h"
#include "virtualgamepad.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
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
    pacer.polled(false);
    QCOMPARE(frames, 2);
    QCOMPARE(waits.count(), 3);
}

void tst_FramePacer::waitsForAQuietPoll()
{
    FramePacer pacer;
    pacer.setFollowPolls(true);
    int frames = 0;
    QElapsedTimer sinceFrame;
    // When each frame came, on a clock that no frame restarts.
    QElapsedTimer clock;
    clock.start();
    qint64 frameAt = 0;
    connect(&pacer, &FramePacer::frame, this, [&] {
        ++frames;
        sinceFrame.start();
        frameAt = clock.elapsed();
    });
    const auto waitUntil = [&sinceFrame](int ms) {
        while (sinceFrame.elapsed() < ms)
            QThread::usleep(200);
    };

    // The first frame has nothing to wait for.
    pacer.request();
    pacer.polled(true);
    QCOMPARE(frames, 1);

    // A frame due a millisecond ago and a poll that read a change. When the machine stalls past
    // the wait the frame may rightly come at once: the case is then tried again.
    const auto dueWithAChange = [&] {
        pacer.request();
        waitUntil(FramePacer::frameMs + 1);
        const int before = frames;
        const qint64 previousFrameAt = frameAt;
        pacer.polled(true);
        // Measured from the frame before, whatever frame the poll brought; the pacer's own clock
        // started a little earlier than this one, hence the margin.
        constexpr qint64 margin = 2;
        if (clock.elapsed() - previousFrameAt
            >= FramePacer::frameMs + FramePacer::longestWaitForQuietPoll - margin) {
            pacer.polled(false);
            return -1;
        }
        return frames - before;
    };
    const auto shownOnTime = [&] {
        int shown = -1;
        for (int attempt = 0; attempt < 5 && shown < 0; ++attempt)
            shown = dueWithAChange();
        return shown;
    };

    // The frame waits for the next poll that read none, and asks for it at once.
    QSignalSpy waits(&pacer, &FramePacer::waitsForPoll);
    QCOMPARE(shownOnTime(), 0);
    QVERIFY(!waits.isEmpty());
    QCOMPARE(waits.last().at(0).toInt(), 0);
    const int waiting = frames;
    pacer.polled(false);
    QCOMPARE(frames, waiting + 1);

    // Changes in every poll hold it back only so long.
    QCOMPARE(shownOnTime(), 0);
    waitUntil(FramePacer::frameMs + FramePacer::longestWaitForQuietPoll + 1);
    const int heldBack = frames;
    pacer.polled(true);
    QCOMPARE(frames, heldBack + 1);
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
        QCOMPARE(pacer.followsPolls(), follows);
        QTRY_COMPARE(frames, 1);

        // Changed while polling, the pace changes with it.
        pump.setPollInterval(follows ? 10 : 1);
        QCOMPARE(pacer.followsPolls(), !follows);
        pump.setPollInterval(interval);
        QCOMPARE(pacer.followsPolls(), follows);

        // With the pump polling, a frame asked for comes either way.
        pacer.request();
        QTRY_COMPARE(frames, 2);
    }
    // Without the pump, frames are on their own timer again.
    QVERIFY(!pacer.followsPolls());
}

QTEST_MAIN(tst_FramePacer)
#include "tst_framepacer.moc"
