/*
 * Emits tick() periodically from one of two sources chosen in the constructor: a timerfd watched
 * by a socket notifier, or the Qt timer when there is no descriptor. start(), stop() and
 * setInterval() all go through arm(), which drives whichever source is in use.
 */
#include "pollclock.h"

#include <QSocketNotifier>
#include <QtGlobal>
#include <algorithm>
#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

PollClock::PollClock(QObject *parent)
    : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &PollClock::tick);
#ifdef Q_OS_LINUX
    fd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
        // Stays off until arm() sets a period.
        notifier_->setEnabled(false);
        connect(notifier_, &QSocketNotifier::activated, this, &PollClock::expired);
    }
#endif
}

PollClock::~PollClock()
{
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        // The notifier lets go of the descriptor before it is closed.
        delete notifier_;
        ::close(fd_);
    }
#endif
}

void PollClock::setInterval(int ms)
{
    // The floor of 1 also keeps a zero from reaching arm(), where it would mean stop.
    intervalMs_ = std::max(1, ms);
    if (active_)
        arm(intervalMs_);
}

int PollClock::interval() const
{
#ifdef Q_OS_LINUX
    if (fd_ >= 0 && active_) {
        itimerspec current {};
        if (::timerfd_gettime(fd_, &current) != 0)
            return 0;
        return int(current.it_interval.tv_sec * 1000 + current.it_interval.tv_nsec / 1000000);
    }
#endif
    return active_ ? timer_.interval() : intervalMs_;
}

void PollClock::start()
{
    active_ = true;
    arm(intervalMs_);
}

void PollClock::stop()
{
    active_ = false;
    arm(0);
}

// Sets the period and starts it anew from now; 0 stops the clock.
void PollClock::arm(int ms)
{
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        itimerspec period {};
        // Split into seconds and nanoseconds: 1500 ms becomes 1 s and 500000000 ns.
        period.it_interval.tv_sec = ms / 1000;
        period.it_interval.tv_nsec = long(ms % 1000) * 1000000L;
        // The first tick comes one full period from now. With ms at 0 this is zero too, which
        // disarms the timer.
        period.it_value = period.it_interval;
        ::timerfd_settime(fd_, 0, &period, nullptr);
        notifier_->setEnabled(ms > 0);
        return;
    }
#endif
    if (ms > 0)
        timer_.start(ms);
    else
        timer_.stop();
}

void PollClock::expired()
{
#ifdef Q_OS_LINUX
    // One tick however many periods went by: a late poll catches up with all that changed.
    std::uint64_t periods = 0;
    // Reading resets the expiry count; left unread, the descriptor would stay readable and keep
    // waking the loop. Since it is non-blocking, a wake-up with nothing to read fails here and
    // gives no tick.
    if (::read(fd_, &periods, sizeof periods) != ssize_t(sizeof periods))
        return;
#endif
    emit tick();
}
