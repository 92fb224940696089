#pragma once

#include "feedback/padfeedback.h"
#include "feedback/powerwatch.h"
#include "input/sdl3c.h"
#include "ui_body.h"

#include <QColor>
#include <QFrame>
#include <memory>

class ConfigStore;
class LockBanner;
class QLabel;
class Pad;
class Panel;
class StarsClient;

// The main window. It owns the controller pump and, through its form, the client strip and the
// log panel, and shows a Panel built from the configuration: the tables' windows, the sets, the
// readings, the lock and the Stop all button. Controller changes go to the panel.
class Body : public QFrame, public Ui_Body
{
    Q_OBJECT

public:
    explicit Body(QWidget *parent = nullptr);
    // Builds the window from the given store instead of the process-wide one.
    explicit Body(const ConfigStore &store, QWidget *parent = nullptr);
    ~Body() override;

signals:
    void finishing();
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));

private slots:
    void padConnected(QFrame *f);
    void padStatChanged(Pad *p);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Brings the set strip up to the sets' statuses; the frame that holds it takes no room when
    // there are no sets.
    void showSetStatus();
    // Keeps the controllers' area from taking more room than their panels need.
    void fitPadsArea();
    // The parts of the construction, in the order the constructor runs them.
    // LOG_FILE: the log panel writes every line to the file it names.
    void keepLogFile(const ConfigStore &store);
    void connectTableButtons();
    // The line the controllers' area shows while no controller is connected.
    void setUpNoPadsLine();
    void showPadsState();
    // Shows what the panel's tables hold.
    void showTables();
    // Names each mistake of the configuration in the log.
    void reportFindings(const ConfigStore &store);
    // Fills the client strip from the configuration and relays its log.
    void setUpStars(const ConfigStore &store);
    // The readings' view, when the configuration reads values from nodes.
    void setUpReadings();
    // The "Stop all" button, shown when the configuration has anything that moves.
    void setUpStopAll();
    void setUpPump(const ConfigStore &store);
    // Shows the lock when REMOTE_LOCK names nodes.
    void setUpRemoteLock();
    void lockChanged(bool locked);
    // PAD_FEEDBACK on: the controllers rumble and light up (see PadFeedback); PAD_POWER on: their
    // power is shown and watched (see PowerWatch).
    void setUpPadFeedback(const ConfigStore &store);

    // Declaration order is construction order; destruction runs the other way: the panel goes
    // last (named with :: apart from QFrame's frame shape), its stops sent through the client
    // strip's connection, which the form still holds.
    std::unique_ptr<::Panel> panel_;
    StarsClient *stars = nullptr;
    SDL3c sdl3c;
    PadFeedback padFeedback {sdl3c.pads()};
    PowerWatch powerWatch {sdl3c, padFeedback};
    LockBanner *lockBanner_ = nullptr;
    QLabel *noPadsL_ = nullptr;
};
