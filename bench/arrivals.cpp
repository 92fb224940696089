/*
 * Guards count, line and time with one mutex, so a waiter reads all three from the same mark.
 */
#include "arrivals.h"

void Arrivals::mark(const QByteArray &line, qint64 ns)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++count_;
        last_ = line;
        lastAt_ = ns;
    }
    marked_.notify_all();
}

long long Arrivals::count()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

qint64 Arrivals::waitFor(const QByteArray &line, long long after, std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Tested before sleeping too: with `after` 3, a matching fourth mark already made returns at
    // once.
    const bool came
        = marked_.wait_for(lock, timeout, [&] { return count_ > after && last_ == line; });
    return came ? lastAt_ : -1;
}
