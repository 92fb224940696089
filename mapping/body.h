#pragma once

#include "feedback/padfeedback.h"
#include "feedback/powerwatch.h"
#include "input/sdl3c.h"
#include "lock/remotelock.h"
#include "mapping/actionsettable.h"
#include "mapping/actiontable.h"
#include "mapping/assigntable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "mapping/dispatcher.h"
#include "motion/driveengine.h"
#include "motion/drivetable.h"
#include "motion/jogengine.h"
#include "motion/jogtable.h"
#include "motion/motiongroups.h"
#include "motion/stopallengine.h"
#include "motion/stopalltable.h"
#include "nodes/nodefollower.h"
#include "nodes/replylog.h"
#include "readings/watcher.h"
#include "readings/watchtable.h"
#include "stars/session.h"
#include "ui_body.h"

#include <QColor>
#include <QFrame>

class ConfigStore;
class LockBanner;
class QLabel;
class Pad;
class StarsClient;

// The main window. It owns the controller pump, the configuration tables with their windows and,
// through its form, the client strip and the log panel, and wires them: controller changes go
// to the dispatcher, the connection's log-ins to the session.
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
    void execInternalCmd(const QString &cmd, const QString &prm);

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
    void loadTables(const ConfigStore &store);
    // Names each mistake of the configuration in the log.
    void reportFindings(const ConfigStore &store);
    // Fills the client strip from the configuration and relays its log.
    void setUpStars(const ConfigStore &store);
    // The motion engines, in the order they hear every event.
    [[nodiscard]] QList<MotionEngine *> engines();
    void setUpDispatch();
    // What every motion engine hears from the connection and the application.
    void setUpMotion();
    void setUpReadings();
    // Who hears of a log-in, and in which order.
    void setUpSession();
    // The "Stop all" button, shown when the configuration has anything that moves.
    void setUpStopAll();
    [[nodiscard]] bool movesAnything() const;
    void setUpPump(const ConfigStore &store);
    // Answers Lock, Unlock and IsLocked when REMOTE_LOCK names nodes, and shows the lock.
    void setUpRemoteLock(const ConfigStore &store);
    void lockChanged(bool locked);
    // PAD_FEEDBACK on: the controllers rumble and light up (see PadFeedback); PAD_POWER on: their
    // power is shown and watched (see PowerWatch).
    void setUpPadFeedback(const ConfigStore &store);
    // The server says a followed node left or came back.
    void nodeLeft(const QString &node);
    void nodeReturned(const QString &node);

    // Declaration order is construction order; destruction runs the other way.
    StarsClient *stars = nullptr;
    SDL3c sdl3c;
    PadFeedback padFeedback {sdl3c.pads()};
    PowerWatch powerWatch {sdl3c, padFeedback};
    ActionTable actions;
    ActionSetTable actionSets;
    ControllerCatalogue controllers;
    ButtonCatalogue buttons;
    AssignTable assigns;
    JogTable jogs;
    // Shared by every engine: a group may hold motions of every kind.
    MotionGroups groups;
    JogEngine jogEngine;
    DriveTable drives;
    DriveEngine driveEngine;
    StopAllTable stopAllLines;
    StopAllEngine stopAllEngine;
    WatchTable watches;
    Watcher watcher;
    RemoteLock remoteLock;
    Dispatcher dispatcher;
    Session session;
    ReplyLog replyLog;
    NodeFollower nodeFollower;
    LockBanner *lockBanner_ = nullptr;
    QLabel *noPadsL_ = nullptr;
};
