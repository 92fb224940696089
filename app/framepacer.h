#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// The display's clock. What only a person reads (the log panel, the controller panels) is
// gathered as it comes and shown when `frame` is emitted: at most once per frame, and at the next
// pass of the event loop when the previous frame is older than that. Widgets that have something
// new ask for a frame; everything shown in one frame is painted together.
//
// When the controllers are polled every few milliseconds, frames can follow the polls instead:
// a due frame is then shown and painted right after a poll, so that its painting fills the pause
// between two polls and does not hold back the poll that reads a press. It waits for a poll that
// read no change, so that the commands a change sent are taken up by their receiver before the
// painting takes the processor (a server on the same computer is woken to run where the sender
// runs, and would wait for the painting to end), but not longer than a few milliseconds, so that
// a storm of changes is still shown. Whatever polls hears through `waitsForPoll` when a frame
// waits for a poll, so that a poller that sleeps while nothing changes polls for it.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    // About 60 frames a second, the pace of a common screen.
    static constexpr int frameMs = 16;
    // How long past its time a frame waits for a poll that read no change.
    static constexpr int longestWaitForQuietPoll = 4;

    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    explicit FramePacer(QObject *parent = nullptr);

    // Replaces the pacer's clock, by which it tells whether a frame is due (for tests); call
    // before the first frame. The frames of its own timer still come on the system's time.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The pacer of the GUI thread, made on first use and owned by the application object.
    [[nodiscard]] static FramePacer &instance();

    // Asks for one `frame`; asking again before it comes changes nothing.
    void request();

    // With `on`, a requested frame waits for the next polled() instead of a timer of its own.
    void setFollowPolls(bool on);
    [[nodiscard]] bool followsPolls() const { return followPolls_; }
    // The controllers were just polled, and `changed` says whether they had changed: shows and
    // paints a requested frame whose time has come.
    void polled(bool changed);

signals:
    void frame();
    // Following polls, a requested frame waits for a poll that read no change, `ms` from now or
    // later; said again after every poll that did not show it.
    void waitsForPoll(int ms);

private:
    static constexpr qint64 noFrameYet = -1;

    [[nodiscard]] static qint64 steadyMs();
    void showFrame();
    // Milliseconds since the last frame, or noFrameYet.
    [[nodiscard]] qint64 sinceFrame() const;
    [[nodiscard]] qint64 untilDue() const;

    QTimer timer_;
    Clock clock_ {&FramePacer::steadyMs};
    qint64 lastFrameAt_ = noFrameYet;
    bool followPolls_ = false;
    bool requested_ = false;
};
