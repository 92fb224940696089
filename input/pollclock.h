#pragma once

#include <QObject>
#include <QTimer>

class QSocketNotifier;

// The controllers' poll clock: ticks every interval, on the thread that owns it. On Linux a kernel
// timer wakes the event loop on the microsecond, so that a 1 ms period is 1 ms: a Qt timer is
// woken in whole milliseconds and rounds its waits up, which stretches a 1 ms period by a tenth
// and the time from a press to its poll with it. Elsewhere, or when the kernel timer cannot be
// made, a precise Qt timer ticks.
class PollClock : public QObject
{
    Q_OBJECT

public:
    explicit PollClock(QObject *parent = nullptr);
    ~PollClock() override;

    // Milliseconds between two ticks, at least 1; takes effect at once when ticking.
    void setInterval(int ms);
    // The interval the running clock keeps, read back from the clock itself; the interval set
    // while stopped.
    [[nodiscard]] int interval() const;
    [[nodiscard]] bool isActive() const { return active_; }
    // True when the kernel timer ticks, false for the Qt timer.
    [[nodiscard]] bool isKernelTimer() const { return fd_ >= 0; }

    void start();
    void stop();

signals:
    void tick();

private:
    void arm(int ms);
    void expired();

    int intervalMs_ = 10;
    bool active_ = false;
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
    QTimer timer_;
};
