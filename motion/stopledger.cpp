#include "stopledger.h"

#include "stars/amsg.h"

#include <algorithm>
#include <limits>
#include <optional>

StopLedger::StopLedger(QObject *parent)
    : QObject(parent)
{
    retryTimer_.setSingleShot(true);
    retryTimer_.setTimerType(Qt::PreciseTimer);
    connect(&retryTimer_, &QTimer::timeout, this, &StopLedger::tick);
}

void StopLedger::setup(std::deque<Motion> motions, SendStop sendStop, Clock clock)
{
    entries_.clear();
    for (Motion &motion : motions) {
        Entry &entry = entries_.emplace_back();
        entry.bareNode = AMsg::bareNode(motion.node);
        // A node's answer names the command by its first word.
        entry.stopWord = motion.stopCommand.section(u' ', 0, 0, QString::SectionSkipEmpty);
        entry.motion = std::move(motion);
    }
    sendStop_ = std::move(sendStop);
    clock_ = std::move(clock);
}

void StopLedger::moved(std::size_t i)
{
    Entry &entry = entries_.at(i);
    entry.retrying = false;
    entry.answerDue = false;
    setState(i, State::Moving);
}

bool StopLedger::stop(std::size_t i, bool always)
{
    if (closed_)
        return !owes(i);
    const Entry &entry = entries_.at(i);
    // Only Stop all tries a node said to be away: the stop may reach it after all.
    if (entry.state == State::Away && !always)
        return false;
    if (entry.state == State::Clear && !always)
        return true;
    return send(i);
}

bool StopLedger::mayMove(std::size_t i)
{
    if (closed_)
        return false;
    const QString &bare = entries_.at(i).bareNode;
    bool free = true;
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        if (entries_[k].bareNode != bare)
            continue;
        if (entries_[k].state == State::Owed)
            send(k);
        if (owes(k))
            free = false;
    }
    Entry &entry = entries_.at(i);
    // Once for each time the node goes: a stick held out would repeat it with every reading.
    if (!free && entry.state == State::Away && !std::exchange(entry.toldHeld, true)) {
        emit log(tr("%1 does not move: %2 is not on the server, and its stop goes first when it "
                    "is back")
                     .arg(entry.motion.name, entry.bareNode),
                 QColor(255, 165, 0));
    }
    return free;
}

void StopLedger::motorStands(std::size_t i)
{
    Entry &entry = entries_.at(i);
    entry.retrying = false;
    entry.resends = 0;
    entry.answerDue = false;
    schedule();
}

void StopLedger::flushed()
{
    for (Entry &entry : entries_)
        entry.unflushed = false;
}

void StopLedger::unflushedLost()
{
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &entry = entries_[i];
        // The old connection's answers never come.
        entry.answerDue = false;
        entry.retrying = false;
        if (!std::exchange(entry.unflushed, false))
            continue;
        entry.lost = true;
        if (entry.state == State::Clear)
            setState(i, State::Owed);
    }
    schedule();
}

void StopLedger::loggedIn()
{
    if (closed_)
        return;
    // Whatever was sent before belongs to a connection that ended: a motor may still be moving,
    // and whether its node is there now only the answer to its stop tells.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &entry = entries_[i];
        entry.answerDue = false;
        entry.retrying = false;
        entry.resends = 0;
        if (entry.state != State::Clear)
            send(i);
    }
    schedule();
}

bool StopLedger::nodeLeft(const QString &node)
{
    bool moving = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &entry = entries_[i];
        if (!belongsTo(entry, node))
            continue;
        if (entry.state == State::Moving)
            moving = true;
        // A stop not yet answered may not have reached the node before it left.
        if (entry.state != State::Clear || entry.answerDue) {
            entry.retrying = false;
            setState(i, State::Away);
            entry.answerDue = false;
        }
    }
    schedule();
    return moving;
}

void StopLedger::nodeReturned(const QString &node)
{
    if (closed_)
        return;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (belongsTo(entries_[i], node) && entries_[i].state == State::Away) {
            entries_[i].resends = 0;
            send(i);
        }
    }
    schedule();
}

bool StopLedger::takeAnswer(const AMsg &msg)
{
    if (!msg.valid || msg.kind != AMsg::Ans)
        return false;
    const QString down = msg.downNode();
    bool answered = false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &entry = entries_[i];
        const bool stopAnswer = entry.answerDue && msg.command == entry.stopWord;
        if (!down.isEmpty()) {
            if (down != entry.bareNode)
                continue;
            // Any line to the node bounced: it is gone, and a motion that may be moving keeps
            // its stop for its return.
            if (stopAnswer || entry.state == State::Moving || entry.state == State::Owed) {
                answered = answered || stopAnswer;
                entry.retrying = false;
                setState(i, State::Away);
                entry.answerDue = false;
            }
            continue;
        }
        if (!stopAnswer || msg.fromFull != entry.motion.node)
            continue;
        answered = true;
        entry.answerDue = false;
        if (msg.isRefusal())
            refused(i);
        else
            entry.resends = 0;
    }
    schedule();
    return answered;
}

void StopLedger::close()
{
    closed_ = true;
    retryTimer_.stop();
}

void StopLedger::setState(std::size_t i, State state)
{
    Entry &entry = entries_[i];
    if (entry.state == state)
        return;
    const State was = entry.state;
    entry.state = state;
    entry.toldHeld = false;
    // A stop owed, tried and bounced is owed since it first was: the delay counts from there.
    const bool fresh = was == State::Moving || (was == State::Clear && !entry.answerDue);
    if (state == State::Moving || ((state == State::Owed || state == State::Away) && fresh))
        entry.sinceNs = clock_ ? clock_() : 0;
    emit stateChanged(int(i), state);
}

bool StopLedger::send(std::size_t i)
{
    Entry &entry = entries_[i];
    entry.retrying = false;
    // Set before the line is handed over: the connection may say within the call that it went
    // out (flushed) or that it was lost.
    entry.unflushed = true;
    entry.lost = false;
    const bool sent = sendStop_(i) && !entry.lost;
    entry.answerDue = sent;
    if (!sent)
        entry.unflushed = false;
    setState(i, sent ? State::Clear : State::Owed);
    return sent;
}

bool StopLedger::belongsTo(const Entry &entry, const QString &node) const
{
    return entry.motion.node == node || entry.bareNode == node;
}

void StopLedger::refused(std::size_t i)
{
    Entry &entry = entries_[i];
    if (entry.resends < retries) {
        entry.retrying = true;
        entry.retryAtNs = clock_() + retryNs;
        return;
    }
    entry.retrying = false;
    entry.resends = 0;
    emit log(tr("%1 did not confirm the stop of %2 (%3 sent %n times): the motor may still be "
                "moving",
                nullptr, retries + 1)
                 .arg(entry.motion.node, entry.motion.name, entry.motion.stopCommand),
             QColor(255, 0, 0));
}

void StopLedger::tick()
{
    if (closed_)
        return;
    const qint64 now = clock_();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry &entry = entries_[i];
        if (!entry.retrying || now < entry.retryAtNs)
            continue;
        ++entry.resends;
        send(i);
    }
    schedule();
}

void StopLedger::schedule()
{
    std::optional<qint64> earliest;
    for (const Entry &entry : entries_) {
        if (entry.retrying)
            earliest = std::min(earliest.value_or(entry.retryAtNs), entry.retryAtNs);
    }
    if (!earliest || closed_) {
        retryTimer_.stop();
        return;
    }
    const qint64 ms = std::max<qint64>(0, (*earliest - clock_() + 999999) / 1000000);
    retryTimer_.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}
