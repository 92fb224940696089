/*
 * Calls a step callback on a worker thread, paced by fixed deadlines. Atomics carry the stop
 * request in, and the finished flag and CPU time out.
 */
#include "paddriver.h"

#include "bench/benchfigures.h"

#include <utility>

PadDriver::PadDriver(std::function<bool()> step, std::chrono::microseconds interval)
    : step_(std::move(step))
    , interval_(interval)
{
}

PadDriver::~PadDriver()
{
    stop();
}

void PadDriver::start()
{
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void PadDriver::stop()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

void PadDriver::run()
{
    const double cpuBefore = threadCpuSeconds();
    auto next = std::chrono::steady_clock::now();
    while (running_) {
        const bool more = step_();
        cpu_ = threadCpuSeconds() - cpuBefore;
        if (!more) {
            finished_ = true;
            return;
        }
        if (interval_ > std::chrono::microseconds::zero()) {
            // Deadlines add up from the start: with 1000 µs, a step ending at 1300 is followed at
            // once, and the one after is due at 2000.
            next += interval_;
            std::this_thread::sleep_until(next);
        }
    }
}
