#pragma once

#include "motionengine.h"
#include "stopledger.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

struct AMsg;
struct Jog;
class PadReading;

// Turns stick readings into the value and stop lines of the jogs: the dead zone and curve of
// each jog (Jog::valueText), its rate limit, its hold button, and a stop whenever a moving jog
// must halt (stick back in the dead zone, hold released, controller gone, set switched off, the
// user's Disconnect, a lock, a new log-in after the connection ended, the program closing).
//
// What a stop owes and when it goes out follows the rules of StopLedger: a stop lost with the
// connection goes at the next log-in, one the server bounces because the node is down waits for
// the node's return, and no value goes to a node while a stop is owed to it.
class JogEngine : public MotionEngine
{
    Q_OBJECT

public:
    enum class LineKind { Value, Stop };
    // Hands one line to a node; true when the connection took it.
    using Sender = std::function<bool(const QString &node, const QString &text, LineKind kind)>;
    // Nanoseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    enum class State {
        Rest, // nothing sent since the last stop that went out
        Moving, // a value went out since the last stop
        StopOwed, // the stop has not gone out: it goes at the log-in or the node's return
    };
    Q_ENUM(State)

    explicit JogEngine(QObject *parent = nullptr);

    // The jogs' nodes, each once, in table order: the server's word of their coming and going is
    // needed.
    [[nodiscard]] QStringList nodes() const override;

    // Follows `jogs` (loaded, never changing afterwards) and sends through `sender`. Call once
    // before any other call.
    void setup(std::deque<Jog> &jogs, Sender sender);
    // Replaces the engine's clock (for tests); call before the first reading.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // A reading of `pad` changed: the element with the BUTTON id `elementId`.
    void padChanged(const PadReading &pad, const QString &elementId) override;
    // A controller went away; `connected` tells which instance ids are still there.
    void padRemoved(const std::function<bool(quint32 instanceId)> &connected) override;
    // The action sets switched: jogs no longer in use stop.
    void usingChanged() override;
    // A log-in succeeded: a jog still moving, or owing its stop, from before sends its stop now.
    void loggedIn() override;
    // The server says that `node` (a node name without its channel) left: a moving jog of that
    // node cannot get its stop now and owes it to the node's return. True when one was moving.
    bool nodeLeft(const QString &node) override;
    // The node is back, or the server now follows it: the stops it is owed go out.
    void nodeReturned(const QString &node) override;
    // A reply from the server: the answers to the jogs' stops, and the server's word that a
    // jog's node is down.
    void takeMessage(const AMsg &msg) override;
    // Every moving jog stops now (the user disconnects, the panel is locked, the session ends);
    // a stick that stays out sends again only when its reading changes.
    void haltAll() override;
    // Sends the stop of every jog, in table order, moving or not.
    void sendEveryStop() override;
    // The program closes: every moving jog stops, and nothing is sent afterwards.
    void stopAll() override;

    // The connection put every line taken so far on the wire.
    void flushed() override;
    // The connection ended with lines taken but not yet on the wire.
    void unflushedLost() override;
    // Sends the waiting values whose rate interval has ended; the engine's timer calls it.
    void sendDue();
    // Stops the jogs whose longest move (timeout=) has passed; the engine's timer calls it.
    void endLongMoves();

    [[nodiscard]] State state(qsizetype jog) const;
    [[nodiscard]] const StopLedger &ledger() const override { return ledger_; }
    // The value waiting for the end of the rate interval, if any.
    [[nodiscard]] std::optional<QString> waiting(qsizetype jog) const
    {
        return motions_.at(std::size_t(jog)).waiting;
    }

signals:
    void stateChanged(int jog, JogEngine::State state);

private:
    struct Motion
    {
        // The value of the last value line written since the last stop; empty after a stop.
        QString lastValue;
        // The latest value that waits for the end of the rate interval.
        std::optional<QString> waiting;
        // The controller whose reading the jog follows.
        quint32 source = 0;
        // When the last line (a value or a stop) was handed over, on the engine's clock.
        qint64 lastLineNs = 0;
        bool anyLine = false;
        // When the first value since the last stop went out.
        qint64 movingSinceNs = 0;
        // The stick stays still until it is back at rest: its longest move ended, or another
        // motion of its group moves.
        bool stilled = false;
    };

    void ledgerChanged(int i, StopLedger::State state);
    void follow(std::size_t i, const PadReading &pad);
    // Sends at once when the rate allows, else keeps the value for the end of the interval.
    void offer(std::size_t i, const QString &value);
    void sendValue(std::size_t i, const QString &value);
    // The stick is back at rest (or must be taken as at rest): a moving jog stops.
    void halt(std::size_t i);
    // Hands a line over; the time counts against the rate whatever became of it.
    bool send(std::size_t i, const QString &text, LineKind kind);
    // Starts the timer for the earliest waiting value, or stops it.
    void scheduleDue();
    void scheduleTimeouts();
    // Nanoseconds until the jog may send again; 0 or less when it may now.
    [[nodiscard]] qint64 nsUntilFree(std::size_t i) const;

    std::deque<Jog> *jogs_ = nullptr;
    std::deque<Motion> motions_;
    Sender sender_;
    Clock clock_;
    StopLedger ledger_;
    QTimer dueTimer_;
    QTimer timeoutTimer_;
    bool closed_ = false;
};
