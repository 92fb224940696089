#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>

struct AMsg;

// The stops that the motions of one engine owe, and when each goes out. Every motion kind keeps
// one; the engine says when a move went out and when the motion must stop, and hands on what the
// connection and the server say. The rules, the same for every kind:
//
// 1. A motion owes its stop from the moment a move line went out (Moving).
// 2. A stop the connection took clears the debt unless it comes back: lost with the connection
//    before it was on the wire, refused by the node, or answered "NODE is down".
// 3. A stop that could not go out (no connection, a failed write, lost unsent) is Owed: it goes
//    first at the next log-in, and before the next move of any motion of that node.
// 4. The server's word that the node is gone ("NODE is down" to any line, or the node's
//    _Disconnected) makes the stop of every motion of that node that may be moving, or whose stop
//    is unanswered, owed to the node's return (Away): nothing goes to it until the server says it
//    is back (_Connected), or the server confirms that it follows the node (the node may have come
//    back before the server was asked to tell), or the next log-in; then the stop goes first.
// 5. No move line goes to a node while a stop is owed to it: the engine asks mayMove() first,
//    which sends the Owed stops of that node; a move is then judged again from the input.
// 6. A stop the node refused (any "Er:" but "is down") is sent again every retryNs, at most
//    retries times, until it is accepted or the motor is said to stand; then one red line.
// 7. After close() nothing more is sent.
class StopLedger : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Clear, // nothing owed: no move since the last stop that went out
        Moving, // a move went out since the last stop
        Owed, // the stop did not go out: it goes at the log-in, or before the next move
        Away, // the node is not on the server: the stop waits for its return
    };
    Q_ENUM(State)

    struct Motion
    {
        // The node the motion's lines go to, with its channel ("Stage1.X1").
        QString node;
        QString stopCommand;
        // How the motion is called in the log.
        QString name;
    };

    // Hands motion i's stop line over; true when the connection took it.
    using SendStop = std::function<bool(std::size_t i)>;
    // Nanoseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    static constexpr qint64 retryNs = 500'000'000;
    static constexpr int retries = 3;

    explicit StopLedger(QObject *parent = nullptr);

    void setup(std::deque<Motion> motions, SendStop sendStop, Clock clock);

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] const QString &name(std::size_t i) const { return entries_.at(i).motion.name; }
    [[nodiscard]] State state(std::size_t i) const { return entries_.at(i).state; }
    // Moving: when the move went out; Owed or Away: when the stop it owes could first not go
    // out (kept through the tries that bounced since).
    [[nodiscard]] qint64 sinceNs(std::size_t i) const { return entries_.at(i).sinceNs; }
    // Owed or Away: the motion's stop has not gone out.
    [[nodiscard]] bool owes(std::size_t i) const
    {
        return state(i) == State::Owed || state(i) == State::Away;
    }

    // A move line of motion i went out.
    void moved(std::size_t i);
    // Motion i must stand: its stop goes out when it may be moving or owes one (or always with
    // `always`), except to a node that is away. True when the motion owes nothing afterwards.
    bool stop(std::size_t i, bool always = false);
    // Whether a move of motion i may go out now: the Owed stops of its node go first; false while
    // one of them is still owed or the node is away (said once in orange).
    [[nodiscard]] bool mayMove(std::size_t i);
    // The node said the motor stands: a refused stop has done its work.
    void motorStands(std::size_t i);

    // The connection put every line taken so far on the wire.
    void flushed();
    // The connection ended with lines taken but not on the wire.
    void unflushedLost();
    // A log-in succeeded: every stop owed, or of a motion that may be moving, goes out now.
    void loggedIn();
    // The server says `node` (without its channel) left; true when a motion of it was moving.
    bool nodeLeft(const QString &node);
    // The server says `node` is back, or that it now follows it: the stops owed to it go out.
    void nodeReturned(const QString &node);
    // A reply from the server or a node; true when it answered a stop of this ledger.
    bool takeAnswer(const AMsg &msg);
    // Sends the refused stops whose retry time has come; the ledger's timer calls it.
    void tick();
    // Nothing is sent from now on.
    void close();

signals:
    void stateChanged(int motion, StopLedger::State state);
    void log(const QString &msg, const QColor &c);

private:
    struct Entry
    {
        Motion motion;
        QString bareNode;
        QString stopWord;
        State state = State::Clear;
        qint64 sinceNs = 0;
        // The stop went out since the connection last said its buffer was on the wire.
        bool unflushed = false;
        // The connection said, while the stop was being handed over, that it lost it.
        bool lost = false;
        // The stop went out and neither its answer nor news that the motor stands came yet.
        bool answerDue = false;
        // A refused stop goes out again at retryAtNs; resends counts the times it did.
        bool retrying = false;
        qint64 retryAtNs = 0;
        int resends = 0;
        // The log said that a move was held back while the node is away.
        bool toldHeld = false;
    };

    void setState(std::size_t i, State state);
    // Sends the stop of motion i; true when the connection took it.
    bool send(std::size_t i);
    [[nodiscard]] bool belongsTo(const Entry &entry, const QString &node) const;
    void refused(std::size_t i);
    void schedule();

    std::deque<Entry> entries_;
    SendStop sendStop_;
    Clock clock_;
    QTimer retryTimer_;
    bool closed_ = false;
};
