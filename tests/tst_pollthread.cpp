#include "input/pollthread.h"
#include "virtualgamepad.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <SDL3/SDL.h>
#include <atomic>
#include <memory>

namespace {

// Takes every event SDL has queued, as the pump does on the GUI thread.
int drainQueue()
{
    int taken = 0;
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST) == 1)
        ++taken;
    return taken;
}

// Long enough for dozens of 1 ms polls, so that a poll that should say nothing would have.
constexpr int quietSpanMs = 40;

// Takes the queue as the pump does (taking(), then reading) until the thread says no more: a poll
// between the two may have said it again. The signals counted then, or -1 if it never settles.
int settle(PollThread &thread, const QSignalSpy &waiting)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        thread.taking();
        drainQueue();
        const int before = int(waiting.count());
        QTest::qWait(quietSpanMs);
        if (waiting.count() == before)
            return before;
    }
    return -1;
}

} // namespace

// The thread that polls SDL at fast poll intervals: it wakes the GUI thread once for what SDL
// queued, and otherwise only when asked for a quiet poll.
class tst_PollThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signalsOncePerTaking();
    void quietPollOnRequest();
    void stopsAndStartsAgain();

private:
    // The thread emits on its own thread straight into the spies and the probe below: they live
    // until cleanup() has stopped it, however a test function ends.
    PollThread *thread_ = nullptr;
    std::unique_ptr<QSignalSpy> waiting_;
    std::unique_ptr<QSignalSpy> quiet_;
    // When the last quiet poll came, in milliseconds after `asked_` started.
    QElapsedTimer asked_;
    std::atomic<qint64> cameAfter_ {-1};
};

void tst_PollThread::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
    QVERIFY(SDL_Init(SDL_INIT_GAMEPAD));
}

void tst_PollThread::init()
{
    SDL_PumpEvents();
    drainQueue();
    thread_ = new PollThread(this);
    thread_->setInterval(1);
    waiting_ = std::make_unique<QSignalSpy>(thread_, &PollThread::eventsWaiting);
    quiet_ = std::make_unique<QSignalSpy>(thread_, &PollThread::quietPoll);
    cameAfter_ = -1;
}

void tst_PollThread::cleanup()
{
    // Destroyed while running, it stops first; only then do its spies go.
    delete thread_;
    thread_ = nullptr;
    waiting_.reset();
    quiet_.reset();
}

void tst_PollThread::cleanupTestCase()
{
    SDL_Quit();
}

void tst_PollThread::signalsOncePerTaking()
{
    QSignalSpy &waiting = *waiting_;
    QSignalSpy &quiet = *quiet_;
    thread_->start();

    // Nothing happens: nothing is said.
    QTest::qWait(quietSpanMs);
    QCOMPARE(waiting.count(), 0);

    VirtualGamepad pad;
    QVERIFY(pad.isAttached());
    QTRY_COMPARE(waiting.count(), 1);
    SDL_Gamepad *gamepad = SDL_OpenGamepad(pad.instanceId());
    QVERIFY(gamepad);

    // More events before the reader takes them: still the one signal.
    QVERIFY(pad.setButton(0, true));
    QVERIFY(pad.setAxis(0, 12000));
    QTest::qWait(quietSpanMs);
    QCOMPARE(waiting.count(), 1);
    QVERIFY(SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST));

    // Taken, the queue is empty; still controllers say nothing, however long.
    thread_->taking();
    QVERIFY(drainQueue() > 0);
    const int settled = settle(*thread_, waiting);
    QVERIFY(settled >= 1);
    QTest::qWait(quietSpanMs);
    QCOMPARE(waiting.count(), settled);

    // The next change is said again.
    thread_->taking();
    QVERIFY(pad.setButton(0, false));
    QTRY_COMPARE(waiting.count(), settled + 1);
    QVERIFY(drainQueue() > 0);
    QCOMPARE(quiet.count(), 0);
    SDL_CloseGamepad(gamepad);
}

void tst_PollThread::quietPollOnRequest()
{
    QSignalSpy &waiting = *waiting_;
    QSignalSpy &quiet = *quiet_;
    thread_->start();

    // Asked for once, it comes once.
    thread_->wakeAtQuietPoll(0);
    QTRY_COMPARE(quiet.count(), 1);
    QTest::qWait(quietSpanMs);
    QCOMPARE(quiet.count(), 1);

    // Not before the time asked for.
    asked_.start();
    connect(
        thread_, &PollThread::quietPoll, this, [this] { cameAfter_ = asked_.elapsed(); },
        Qt::DirectConnection);
    thread_->wakeAtQuietPoll(30);
    QTRY_COMPARE(quiet.count(), 2);
    QVERIFY2(cameAfter_ >= 30, qPrintable(QString::number(cameAfter_.load())));

    // A later request replaces an earlier one.
    thread_->wakeAtQuietPoll(10000);
    thread_->wakeAtQuietPoll(0);
    QTRY_COMPARE(quiet.count(), 3);

    // While events wait in the queue no poll is quiet; once they are taken, one is.
    VirtualGamepad pad;
    QTRY_COMPARE(waiting.count(), 1);
    thread_->wakeAtQuietPoll(0);
    QTest::qWait(quietSpanMs);
    QCOMPARE(quiet.count(), 3);
    thread_->taking();
    QVERIFY(drainQueue() > 0);
    QTRY_COMPARE(quiet.count(), 4);
}

void tst_PollThread::stopsAndStartsAgain()
{
    QSignalSpy &waiting = *waiting_;
    thread_->start();
    QVERIFY(thread_->isRunning());
    thread_->stop();
    QVERIFY(!thread_->isRunning());

    // Stopped, it polls no more.
    VirtualGamepad pad;
    QTest::qWait(quietSpanMs);
    QCOMPARE(waiting.count(), 0);

    // Started again, it does; an interval set while it runs is taken.
    thread_->start();
    QTRY_COMPARE(waiting.count(), 1);
    thread_->setInterval(3);
    QCOMPARE(thread_->interval(), 3);
    thread_->setInterval(0);
    QCOMPARE(thread_->interval(), 1);
    const int settled = settle(*thread_, waiting);
    QVERIFY(settled >= 1);
    QVERIFY(pad.detach());
    QTRY_COMPARE(waiting.count(), settled + 1);
    QVERIFY(drainQueue() > 0);
    // Destroyed while running (cleanup), it stops first.
}

QTEST_GUILESS_MAIN(tst_PollThread)
#include "tst_pollthread.moc"
