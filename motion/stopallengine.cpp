/*
 * Keeps one StopLedger entry for each STOP_ALL line, so an index means the same line in both, and
 * leaves resending and owed stops to the ledger. After stopAll() only flushed() and
 * unflushedLost() still reach the ledger.
 */
#include "stopallengine.h"

#include <QElapsedTimer>

StopAllEngine::StopAllEngine(QObject *parent)
    : MotionEngine(parent)
{
    connect(&ledger_, &StopLedger::log, this, &StopAllEngine::log);
}

void StopAllEngine::setup(const std::deque<StopAllTable::Line> &lines, Sender sender)
{
    // Only the address is kept: the deque must outlive this engine, with its order unchanged.
    lines_ = &lines;
    sender_ = std::move(sender);
    std::deque<StopLedger::Motion> stops;
    for (const StopAllTable::Line &line : lines)
        stops.push_back({line.node, line.command, line.node + u' ' + line.command});
    QElapsedTimer started;
    started.start();
    ledger_.setup(
        std::move(stops),
        [this](std::size_t i) {
            const StopAllTable::Line &line = (*lines_)[i];
            return sender_(line.node, line.command);
        },
        [started] { return started.nsecsElapsed(); });
}

QStringList StopAllEngine::nodes() const
{
    QStringList nodes;
    if (!lines_)
        return nodes;
    for (const StopAllTable::Line &line : *lines_) {
        if (!nodes.contains(line.node))
            nodes.append(line.node);
    }
    return nodes;
}

void StopAllEngine::loggedIn()
{
    if (!closed_)
        ledger_.loggedIn();
}

bool StopAllEngine::nodeLeft(const QString &node)
{
    // The ledger answers true only for Moving entries, and nothing here calls moved(); the call
    // still matters, as it marks an unanswered stop as Away.
    return !closed_ && ledger_.nodeLeft(node);
}

void StopAllEngine::nodeReturned(const QString &node)
{
    if (!closed_)
        ledger_.nodeReturned(node);
}

void StopAllEngine::takeMessage(const AMsg &msg)
{
    if (!closed_)
        ledger_.takeAnswer(msg);
}

void StopAllEngine::sendEveryStop()
{
    if (closed_ || !lines_)
        return;
    // With `true` a line goes out even when its entry is Clear, as each is after setup();
    // otherwise stop() would return without sending.
    for (std::size_t i = 0; i < lines_->size(); ++i)
        ledger_.stop(i, true);
}

void StopAllEngine::stopAll()
{
    closed_ = true;
    ledger_.close();
}

void StopAllEngine::flushed()
{
    ledger_.flushed();
}

void StopAllEngine::unflushedLost()
{
    ledger_.unflushedLost();
}
