#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// Moves sticks and presses buttons of virtual controllers from a thread of its own, as a person's
// hands would, whatever the program is doing: calls a step again and again until the step says it
// is done or stop() is called. The thread's CPU is kept apart, since it is not the program's.
class PadDriver
{
public:
    // `step` moves or presses once and says whether to go on. With an interval, a step starts
    // every interval (a late one does not shift the ones after it); without, one follows the other.
    explicit PadDriver(std::function<bool()> step,
                       std::chrono::microseconds interval = std::chrono::microseconds::zero());
    // Stops and waits for the thread.
    ~PadDriver();
    PadDriver(const PadDriver &) = delete;
    PadDriver &operator=(const PadDriver &) = delete;

    void start();
    // Ends the run after the step under way, and waits for it.
    void stop();
    // True once the step said it was done.
    [[nodiscard]] bool finished() const { return finished_; }
    // CPU time of the thread since start(), as of the last step, in seconds.
    [[nodiscard]] double cpuSeconds() const { return cpu_; }

private:
    void run();

    const std::function<bool()> step_;
    const std::chrono::microseconds interval_;
    std::thread thread_;
    std::atomic<bool> running_ {false};
    std::atomic<bool> finished_ {false};
    std::atomic<double> cpu_ {0.0};
};
