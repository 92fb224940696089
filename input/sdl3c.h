#pragma once

#include "pad.h"
#include "pads.h"
#include "pollclock.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <optional>

class QFrame;
class FramePacer;
class ButtonCatalogue;
class ControllerCatalogue;

// The program's contact with SDL: polls SDL's event queue every 10 ms (or the poll interval set) on
// the GUI thread, opens and closes controllers as SDL reports them, keeps their model up to date
// and signals every change. Polling every few milliseconds, it also paces the display's frames
// (FramePacer), so that painting happens right after a poll.
class SDL3c : public QObject
{
    Q_OBJECT

public:
    explicit SDL3c(QObject *parent = nullptr);
    ~SDL3c() override;

    // Both catalogues must outlive the pump; call before start().
    void setCatalogues(const ControllerCatalogue &controllers, const ButtonCatalogue &buttons);

    [[nodiscard]] const Pads &pads() const { return pads_; }

    static constexpr int defaultPollInterval = 10;
    // The poll interval a text gives (Poll_Interval): whole milliseconds from 1 to 10, or none.
    [[nodiscard]] static std::optional<int> pollIntervalOf(const QString &text);
    // Milliseconds between two polls; takes effect at once when polling has started.
    void setPollInterval(int ms);
    [[nodiscard]] int pollInterval() const { return pollInterval_; }
    // The clock that times the polls; it ticks from start() on.
    [[nodiscard]] const PollClock &pollClock() const { return pollClock_; }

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
    // Starts polling; called again, it starts the period anew.
    void start();

private:
    void paceFrames();

    PollClock pollClock_;
    QPointer<FramePacer> pacer_;
    Pads pads_;
    QElapsedTimer clock_;
    const ControllerCatalogue *controllers_ = nullptr;
    const ButtonCatalogue *buttons_ = nullptr;
    int pollInterval_ = defaultPollInterval;
};
