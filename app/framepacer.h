#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The display's clock. What only a person reads (the log panel, the controller panels) is
// gathered as it comes and shown when `frame` is emitted: at most once per frame, and at the next
// pass of the event loop when the previous frame is older than that. Widgets that have something
// new ask for a frame; everything shown in one frame is painted together.
class FramePacer : public QObject
{
    Q_OBJECT

public:
    // About 60 frames a second, the pace of a common screen.
    static constexpr int frameMs = 16;

    explicit FramePacer(QObject *parent = nullptr);

    // The pacer of the GUI thread, made on first use and owned by the application object.
    [[nodiscard]] static FramePacer &instance();

    // Asks for one `frame`; asking again before it comes changes nothing.
    void request();

signals:
    void frame();

private:
    void showFrame();

    QTimer timer_;
    QElapsedTimer sinceFrame_;
};
