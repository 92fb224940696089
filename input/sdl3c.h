#pragma once

#include "pad.h"
#include "pads.h"
#include "pollinterval.h"
#include "pollthread.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

class QFrame;
class FramePacer;
class ButtonCatalogue;
class ControllerCatalogue;

// The program's contact with SDL: polls SDL's event queue every 10 ms (or the poll interval set),
// opens and closes controllers as SDL reports them, keeps their model up to date and signals every
// change. Every event is handled and every signal emitted on the GUI thread.
//
// At 5 ms and more a timer on the GUI thread polls. At 4 ms and less a thread of its own
// (PollThread) polls and wakes the GUI thread only when SDL has events, and the display's frames
// (FramePacer) follow the polls, so that painting happens right after a poll.
class SDL3c : public QObject
{
    Q_OBJECT

public:
    explicit SDL3c(QObject *parent = nullptr);
    ~SDL3c() override;

    // Both catalogues must outlive the pump; call before start().
    void setCatalogues(const ControllerCatalogue &controllers, const ButtonCatalogue &buttons);
    // Builds every connected controller anew against the catalogues now set: each gets its
    // controller id and elements anew, with the values it reads now (padDisconnected for each
    // old one, then padConnected with each new panel).
    void rematchPads();

    [[nodiscard]] const Pads &pads() const { return pads_; }
    // Whether the controllers' captions show their power (see Pads::powerChanged()); call before
    // start().
    void setPowerShown(bool shown) { pads_.setPowerShown(shown); }

    static constexpr int defaultPollInterval = PollInterval::defaultMs;
    // The longest poll interval polled from a thread of its own; frames then follow the polls
    // and come at most this much later.
    static constexpr int longestThreadedPoll = 4;
    // SDL documents its event pump as main-thread only; Linux's back-ends (evdev, virtual
    // controllers) take it from another thread under SDL's joystick lock, others may not. Elsewhere
    // every interval polls on the GUI thread's timer.
#ifdef Q_OS_LINUX
    static constexpr bool pollsFromThread = true;
#else
    static constexpr bool pollsFromThread = false;
#endif
    // What starts SDL's gamepad subsystem: true when it started, SDL_GetError() saying why not.
    // SDL_Init unless replaced, before a pump is built, to see how the program takes a failure.
    using Initialiser = bool (*)();
    static void setInitialiser(Initialiser init);

    // The poll interval a text gives (Poll_Interval): whole milliseconds from 1 to 10, or none.
    [[nodiscard]] static std::optional<int> pollIntervalOf(const QString &text);
    // Called before the first and after the last event a poll takes from SDL's queue, when it
    // takes any: whatever the events of one poll set off happens between the two calls.
    void setBurstHandlers(std::function<void()> begins, std::function<void()> ends);

    // Milliseconds between two polls; takes effect at once when polling has started.
    void setPollInterval(int ms);
    [[nodiscard]] int pollInterval() const
    {
        return pollInterval_;
    }
    [[nodiscard]] bool isPolling() const
    {
        return timer_.isActive() || pollThread_.isRunning();
    }
    // True when the poll thread polls, false when the GUI thread's timer does or nothing polls.
    [[nodiscard]] bool pollsOnThread() const
    {
        return pollThread_.isRunning();
    }
    // Milliseconds between two polls of whatever polls now; 0 when nothing polls.
    [[nodiscard]] int runningInterval() const;

signals:
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));
    void quitSignalReceived();
    void padConnected(QFrame *f);
    void padDisconnected();
    void buttonChanged();
    void axisChanged();
    // Emitted right after buttonChanged() or axisChanged(), with the controller that changed.
    void statChanged(Pad *p);

private slots:
    void procSDLEvents();

public slots:
    // Starts polling; called again, it starts the period anew. The first call says in red when
    // SDL did not start.
    void start();

private:
    void pacerWaits(int ms);
    void quietPoll();

    QTimer timer_;
    PollThread pollThread_;
    QPointer<FramePacer> pacer_;
    Pads pads_;
    QElapsedTimer clock_;
    const ControllerCatalogue *controllers_ = nullptr;
    const ButtonCatalogue *buttons_ = nullptr;
    int pollInterval_ = defaultPollInterval;
    std::function<void()> burstBegins_;
    std::function<void()> burstEnds_;
    // Why SDL did not start, until it was said.
    QString initError_;
};
