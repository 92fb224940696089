#pragma once

#include "mapping/internalcommand.h"
#include "motion/oncelatch.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ActionSetTable;
class AssignTable;
class MotionEngine;
class PadReading;
class RemoteLock;

// Turns a controller change into actions, without a widget: the assignments that the change
// triggers and whose conditions hold fire their actions in table order; an internal command
// (see InternalCommand) switches sets or stops what moves, any
// other action goes to its node. While the panel is locked only stops go out. The main window
// hands it every change and shows what it logs.
class Dispatcher : public QObject
{
    Q_OBJECT

public:
    // Hands one command line to a node; returns why it did not go out ("not logged in", ...),
    // or an empty text when the connection took it.
    using Sender = std::function<QString(const QString &node, const QString &text)>;

    Dispatcher(const AssignTable &assigns, ActionSetTable &sets, const RemoteLock &lock,
               QObject *parent = nullptr);

    // Call once before any change is dispatched.
    void setSender(Sender sender) { sender_ = std::move(sender); }
    // The motion engines hear every change after the assignments, in this order, and Stop all
    // stops them all.
    void setEngines(QList<MotionEngine *> engines) { engines_ = std::move(engines); }

    // The element with the BUTTON id `trigger` of `pad` changed to `value`.
    void padChanged(const PadReading &pad, const QString &trigger, double value);
    void execInternalCmd(const QString &cmd, const QString &prm);
    // "--STOPALL": every stop goes out at once, locked or not.
    void stopAll();
    // Sends one command to a node and logs it, marked when it did not go out; true when the
    // connection took it. While the panel is locked only stops go out.
    bool sendToNode(const QString &node, const QString &text, bool isStop = false);

signals:
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));
    // An internal command ran: the sets' statuses and using flags may have changed.
    void setsChanged();
    // A line that the change of the controller with SDL's instance id `pad` set off did not go
    // out: the connection did not take it, or the lock held it back.
    void pressNotSent(quint32 pad);
    void pressHeldByLock(quint32 pad);
    // The connection took a line that the controller's change set off.
    void pressSent(quint32 pad, const QString &node, const QString &text);

private:
    void runInternal(InternalCommand command, const QString &prm);

    const AssignTable &assigns_;
    ActionSetTable &sets_;
    const RemoteLock &lock_;
    QList<MotionEngine *> engines_;
    Sender sender_;
    OnceLatch onceLatch_;
    // The controller whose change is being dispatched, while it is.
    std::optional<quint32> dispatching_;
};
