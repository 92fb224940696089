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

struct AMsg;
struct Drive;
class PadReading;

// Turns stick and button readings into the direction commands of the drives: one move line (after
// its speed line) when the input leaves rest, nothing while it stays on that side, one stop when
// it returns. A move waits until the node has said its motor stopped (its busy event, or the
// answer to IsBusy), so that it is never refused for a motor still ramping down; a refused move or
// speed leaves the drive at rest until its input has been back at rest; a refused stop is sent
// again. Every other stop cause of a jog stops a moving drive the same way (hold released,
// controller gone, set switched off, the user's Disconnect, a lock, the program closing); what a
// stop owes and when it goes out follows the rules of StopLedger.
class DriveEngine : public MotionEngine
{
    Q_OBJECT

public:
    enum class LineKind { Speed, Move, Stop, Query };
    // Hands one line to a node; true when the connection took it.
    using Sender = std::function<bool(const QString &node, const QString &text, LineKind kind)>;
    // Nanoseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    enum class State {
        Rest, // the input at rest, no move out, nothing owed
        Settling, // the input left rest; the move starts when the settle time has passed
        Waiting, // a move waits for the node to say its motor stopped
        Moving, // the move line went out
        Blocked, // at rest until the input has been back at rest (a refusal, a halt, no stop seen)
        StopOwed, // the stop may not have gone out: it goes first after the log-in or node's return
    };
    Q_ENUM(State)

    // How long after a stop the busy event may take before the node is asked, and the shortest
    // time between two questions.
    static constexpr qint64 askAfterNs = 300'000'000;
    // Between the sends of a stop the node refused, and how often it is sent again.
    static constexpr qint64 stopRetryNs = StopLedger::retryNs;
    static constexpr int stopRetries = StopLedger::retries;

    explicit DriveEngine(QObject *parent = nullptr);

    // Follows `drives` (loaded, never changing afterwards) and sends through `sender`. Call once
    // before any other call.
    void setup(std::deque<Drive> &drives, Sender sender);
    // Replaces the engine's clock (for tests); call before the first reading.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // The position a WATCH id reads now; none while it is stale, an error or never heard.
    using Position = std::function<std::optional<double>(const QString &watchId)>;
    // Where the soft limits (position=) read the motors' positions; without it none is known.
    void setPositions(Position positions) { positions_ = std::move(positions); }
    // The reading of `watchId` changed (or may have: a log-in, a log-out).
    void positionChanged(const QString &watchId);

    // The drives' nodes, each once, in table order: their events (the busy event) are needed.
    [[nodiscard]] QStringList nodes() const override;

    // A reading of `pad` changed: the element with the BUTTON id `elementId`.
    void padChanged(const PadReading &pad, const QString &elementId) override;
    // A controller went away; `connected` tells which instance ids are still there.
    void padRemoved(const std::function<bool(quint32 instanceId)> &connected) override;
    // The action sets switched: drives no longer in use stop.
    void usingChanged() override;
    // A log-in succeeded: a drive still moving, or owing its stop, from before sends its stop now.
    void loggedIn() override;
    // Every moving drive stops now (the user disconnects, the panel is locked, the session ends);
    // an input that stays out moves again only after it has been back at rest.
    void haltAll() override;
    // Sends the stop of every drive, in table order, moving or not.
    void sendEveryStop() override;
    // The program closes: every moving drive stops, and nothing is sent afterwards.
    void stopAll() override;

    // The connection put every line taken so far on the wire.
    void flushed() override;
    // The connection ended with lines taken but not yet on the wire.
    void unflushedLost() override;

    // A reply or an event from the server: the drives take the answers to their lines and their
    // nodes' busy events.
    void takeMessage(const AMsg &msg) override;
    // The server said `node` left: a moving drive of it owes its stop to the node's return.
    // True when a drive of the node was moving.
    bool nodeLeft(const QString &node) override;
    // The server said `node` came back, or that it now follows it: the stops owed to it go out.
    void nodeReturned(const QString &node) override;

    // Does what is due on the engine's clock (settle ends, questions, waits ended, stops sent
    // again); the engine's timer calls it.
    void tick();

    [[nodiscard]] State state(qsizetype drive) const
    {
        return motions_.at(std::size_t(drive)).state;
    }
    [[nodiscard]] const StopLedger &ledger() const override { return ledger_; }

signals:
    void stateChanged(int drive, DriveEngine::State state);

private:
    struct Motion
    {
        State state = State::Rest;
        // Where the input points: +1 plus, -1 minus, 0 at rest (invert and hold applied).
        int wanted = 0;
        // How far the stick is out (0..1); a pressed button reads 1.
        double depth = 0.0;
        // The controller whose reading the drive follows.
        quint32 source = 0;
        // When the state began, on the engine's clock.
        qint64 sinceNs = 0;
        // The motor may still move: a move or stop went out, or the node said it is busy.
        bool mayMove = false;
        // The last stop sent or busy news from the node.
        qint64 newsNs = 0;
        qint64 askedNs = 0;
        bool asked = false;
        // Lines whose answer is still to come.
        bool awaitingMove = false;
        bool awaitingSpeed = false;
        // The speed line of the current move: its node and first word.
        QString speedNode;
        QString speedWord;
        // The soft limits' view of the motor: the last position and when it came, the speed
        // the reports showed (units a second, kept for the next move), and the side whose
        // bound stopped the last move (+1, -1, 0: none).
        std::optional<double> position;
        qint64 positionNs = 0;
        std::optional<double> speed;
        int limitSide = 0;
        bool toldUnknown = false;
    };

    void setState(std::size_t i, State state);
    void follow(std::size_t i, const PadReading &pad);
    // The input of drive i changed where it points (or may have).
    void inputChanged(std::size_t i);
    // The move the input asks for goes out, or waits for the motor.
    void tryMove(std::size_t i);
    void startMove(std::size_t i);
    // Whether a move the way the input points keeps inside the soft limits; says why not.
    [[nodiscard]] bool softLimitAllows(std::size_t i);
    // A moving drive whose stop must go out now to come to rest inside its bound gets it.
    void checkSoftLimit(std::size_t i);
    // The bound on the side drive i moves toward (sign `side`), with the distance the stop
    // must go out before it; none when that side is not bounded.
    [[nodiscard]] std::optional<double> stopPoint(std::size_t i, int side) const;
    // Hands the stop line over for the ledger; true when the connection took it.
    bool sendStopLine(std::size_t i);
    // Stops the drive through the ledger: at rest, blocked while the input is out, or owed.
    void stopNow(std::size_t i, bool always = false);
    // Stops a moving drive (or cancels one about to move) and keeps it at rest until its input
    // has been back at rest.
    void halt(std::size_t i);
    // After a stop: owed while the ledger says so, else blocked while the input is out, or at rest.
    void settle(std::size_t i);
    void ledgerChanged(int i, StopLedger::State state);
    void motorNews(std::size_t i, bool busy);
    void takeAnswer(const AMsg &msg);
    // The node answers for itself or, when it is down, the server for it.
    [[nodiscard]] bool belongsTo(std::size_t i, const QString &node) const;
    void schedule();

    std::deque<Drive> *drives_ = nullptr;
    std::deque<Motion> motions_;
    Sender sender_;
    Clock clock_;
    Position positions_;
    StopLedger ledger_;
    QTimer timer_;
    bool closed_ = false;
};
