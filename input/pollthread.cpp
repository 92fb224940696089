#include "pollthread.h"

#include <SDL3/SDL.h>
#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

} // namespace

PollThread::PollThread(QObject *parent)
    : QThread(parent)
{
}

PollThread::~PollThread()
{
    stop();
}

void PollThread::setInterval(int ms)
{
    intervalMs_ = std::max(1, ms);
}

void PollThread::stop()
{
    requestInterruption();
    wait();
}

void PollThread::taking()
{
    signalled_ = false;
}

void PollThread::wakeAtQuietPoll(int ms)
{
    quietPollFrom_ = nowNs() + std::int64_t(std::max(0, ms)) * 1000000;
}

void PollThread::run()
{
    signalled_ = false;
    auto next = Clock::now();
    while (!isInterruptionRequested()) {
        // The polls keep their period however long a poll takes; after a stall the thread polls
        // once and starts the period anew instead of catching up with every poll it missed.
        next += std::chrono::milliseconds(intervalMs_.load());
        const auto now = Clock::now();
        if (next < now)
            next = now;
        std::this_thread::sleep_until(next);

        SDL_PumpEvents();
        if (SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST)) {
            if (!signalled_.exchange(true))
                emit eventsWaiting();
            continue;
        }
        // A request made meanwhile by the GUI thread is not taken by this one.
        std::int64_t from = quietPollFrom_.load();
        if (from != noQuietPoll && nowNs() >= from
            && quietPollFrom_.compare_exchange_strong(from, noQuietPoll))
            emit quietPoll();
    }
}
