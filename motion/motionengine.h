#pragma once

#include "motiongroups.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

struct AMsg;
class PadReading;
class StopLedger;

// What the program asks of every kind of motion (jogs, drives): the controller's changes in, the
// lines to the nodes out, and a stop for every way a motion must end. Each kind keeps its stops
// in a StopLedger, by the rules written there; the main window hands every engine the same
// events in one loop.
class MotionEngine : public QObject
{
    Q_OBJECT

public:
    explicit MotionEngine(QObject *parent = nullptr);

    // The nodes the motions send to, each once, in table order: the server's word of their
    // coming and going, and their events, are needed.
    [[nodiscard]] virtual QStringList nodes() const = 0;
    [[nodiscard]] virtual const StopLedger &ledger() const = 0;

    // A reading of `pad` changed: the element with the BUTTON id `elementId`.
    virtual void padChanged(const PadReading &pad, const QString &elementId) = 0;
    // A controller went away; `connected` tells which instance ids are still there.
    virtual void padRemoved(const std::function<bool(quint32 instanceId)> &connected) = 0;
    // The action sets switched: motions no longer in use stop.
    virtual void usingChanged() = 0;
    // A log-in succeeded: motions that may be moving, or owe their stop, from before stop now.
    virtual void loggedIn() = 0;
    // The server says `node` (without its channel) left; true when a motion of it was moving.
    virtual bool nodeLeft(const QString &node) = 0;
    // The server says `node` is back, or that it now follows it: the stops owed to it go out.
    virtual void nodeReturned(const QString &node) = 0;
    // A reply or an event from the server.
    virtual void takeMessage(const AMsg &msg) = 0;
    // Every moving motion stops now (the user disconnects, the panel is locked, the session
    // ends); an input that stays out does not move it again on its own.
    virtual void haltAll() = 0;
    // Sends the stop of every motion, in table order, moving or not.
    virtual void sendEveryStop() = 0;
    // The program closes: every moving motion stops, and nothing is sent afterwards.
    virtual void stopAll() = 0;
    // The connection put every line taken so far on the wire.
    virtual void flushed() = 0;
    // The connection ended with lines taken but not yet on the wire.
    virtual void unflushedLost() = 0;

    // The groups the motions share with those of the other engines (`group=`); until it is
    // called the engine keeps its own. Call before the first reading.
    void setGroups(MotionGroups &groups) { groups_ = &groups; }

signals:
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));

protected:
    [[nodiscard]] MotionGroups &groups() { return *groups_; }

private:
    MotionGroups ownGroups_;
    MotionGroups *groups_ = &ownGroups_;
};
