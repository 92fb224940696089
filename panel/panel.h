#pragma once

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
#include "nodes/nodefollower.h"
#include "nodes/replylog.h"
#include "readings/watcher.h"
#include "readings/watchtable.h"
#include "stars/session.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <functional>

class ConfigStore;
class PadReading;
class StarsClient;

// What one configuration makes of the program, without a window: the tables read from it, the
// motion engines, the readings, the remote lock, the dispatcher, the session and the replies'
// log, wired to a STARS client. The main window shows a panel (its tables' windows, the sets,
// the readings, the lock) and hands it the controllers' changes.
//
// The order of a log-in is the session's: every motion engine's owed stops first, then the
// readings' requests and queries, then the requests to follow the motors' nodes. When a node
// comes back, its stops go first, then the readings ask again.
class Panel : public QObject
{
    Q_OBJECT

public:
    // Reads the tables from `store` and sends through `client`, which must outlive the panel.
    Panel(const ConfigStore &store, StarsClient &client, QObject *parent = nullptr);
    ~Panel() override;

    [[nodiscard]] ActionTable &actions() { return actions_; }
    [[nodiscard]] ActionSetTable &actionSets() { return actionSets_; }
    [[nodiscard]] ControllerCatalogue &controllers() { return controllers_; }
    [[nodiscard]] ButtonCatalogue &buttons() { return buttons_; }
    [[nodiscard]] AssignTable &assigns() { return assigns_; }
    [[nodiscard]] JogTable &jogs() { return jogs_; }
    [[nodiscard]] DriveTable &drives() { return drives_; }
    [[nodiscard]] const WatchTable &watches() const { return watches_; }
    [[nodiscard]] Watcher &watcher() { return watcher_; }
    [[nodiscard]] RemoteLock &remoteLock() { return remoteLock_; }
    [[nodiscard]] Dispatcher &dispatcher() { return dispatcher_; }
    [[nodiscard]] const ReplyLog &replyLog() const { return replyLog_; }
    // The motion engines, in the order they hear every event.
    [[nodiscard]] QList<MotionEngine *> engines();
    // Whether the configuration moves anything: then the window offers Stop all.
    [[nodiscard]] bool movesAnything() const;

    // A controller's element with the BUTTON id `elementId` changed to `value`.
    void padChanged(const PadReading &pad, const QString &elementId, double value);
    // A controller went away; `connected` tells which instance ids are still there.
    void padRemoved(const std::function<bool(quint32 instanceId)> &connected);
    // The program closes: every moving motor stops, and nothing moves afterwards.
    void close();

signals:
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));
    // The action sets' statuses may have changed.
    void setsChanged();

private:
    void loadTables(const ConfigStore &store);
    void setUpDispatch();
    // What every motion engine hears from the connection and the application.
    void setUpMotion();
    // Answers Lock, Unlock and IsLocked when REMOTE_LOCK names nodes.
    void setUpRemoteLock(const ConfigStore &store);
    void setUpReadings();
    // Who hears of a log-in, and in which order.
    void setUpSession();
    // The server says a followed node left or came back.
    void nodeLeft(const QString &node);
    void nodeReturned(const QString &node);

    StarsClient &client_;
    // Declaration order is construction order; destruction runs the other way.
    ActionTable actions_;
    ActionSetTable actionSets_;
    ControllerCatalogue controllers_;
    ButtonCatalogue buttons_;
    AssignTable assigns_;
    JogTable jogs_;
    JogEngine jogEngine_;
    DriveTable drives_;
    DriveEngine driveEngine_;
    WatchTable watches_;
    Watcher watcher_;
    RemoteLock remoteLock_;
    Dispatcher dispatcher_;
    Session session_;
    ReplyLog replyLog_;
    NodeFollower nodeFollower_;
};
