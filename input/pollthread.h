#pragma once

#include <QThread>
#include <atomic>
#include <cstdint>

// Polls SDL on a thread of its own, for polls a few milliseconds apart. Between two polls the
// thread sleeps; a poll pumps SDL's events into SDL's queue and, when the queue holds any, says so
// once (`eventsWaiting`) until the GUI thread takes them (`taking`). The GUI thread, which reads
// the queue and handles every event as before, is then woken only when something happened: an
// event loop woken a thousand times a second to find nothing costs several times what a sleeping
// thread does.
//
// SDL locks its joysticks and its event queue itself; the GUI thread opens and closes controllers
// while this thread pumps. SDL must be initialised before start() and stays so until wait()
// returns.
class PollThread : public QThread
{
    Q_OBJECT

public:
    explicit PollThread(QObject *parent = nullptr);
    // Stops the thread and waits for it.
    ~PollThread() override;

    // Milliseconds between two polls, at least 1; a running thread takes it at its next poll.
    void setInterval(int ms);
    [[nodiscard]] int interval() const { return intervalMs_.load(); }

    // Stops polling and waits for the poll under way.
    void stop();

    // Called by the reader before it reads the queue: events that come after this are signalled.
    void taking();
    // Asks for one `quietPoll` from the first poll, `ms` from now or later, that finds the queue
    // empty. A later call replaces the request.
    void wakeAtQuietPoll(int ms);

signals:
    // SDL's queue holds events; not emitted again until taking().
    void eventsWaiting();
    // The poll asked for by wakeAtQuietPoll() found no event.
    void quietPoll();

protected:
    void run() override;

private:
    static constexpr std::int64_t noQuietPoll = -1;

    std::atomic<int> intervalMs_ {1};
    std::atomic<bool> signalled_ {false};
    // Nanoseconds on the thread's clock from which a quiet poll is signalled, or noQuietPoll.
    std::atomic<std::int64_t> quietPollFrom_ {noQuietPoll};
};
