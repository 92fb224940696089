/*
 * Keeps the latest value, flags and freshness of each watch, fed by node events and by replies to
 * queries. After setup, a log-in marks every reading as not fresh, asks the server to relay the
 * nodes' events, then queries each watch. Events and answers end in setText or setFlag, which
 * announce the row through readingChanged. The entries of follows_ and watches_ run in parallel,
 * so one index means the same watch in both.
 */
#include "watcher.h"

#include "readings/watchtable.h"

namespace {

const QString systemNode = QStringLiteral("System");

// The text after the command of a message, as the node wrote it, bounded.
QString textOf(const AMsg &msg)
{
    return msg.paramText.trimmed().left(Watch::maxKeptLength);
}

bool isError(const QString &text)
{
    return text.startsWith(QLatin1String("Er:"));
}

// A node replies with the command word alone: "GetValue X1" is answered "@GetValue 12.5".
bool asksWith(const Watch &w, const QString &replyCommand)
{
    // A watch without a query matches no reply, so only its events can change its value.
    return !w.ask.isEmpty() && w.ask.section(u' ', 0, 0, QString::SectionSkipEmpty) == replyCommand;
}

} // namespace

Watcher::Watcher(QObject *parent)
    : QObject(parent)
{
}

void Watcher::setup(const WatchTable &table, Sender sender)
{
    // Only the address is kept: the table must outlive the watcher, and its entries must stay as
    // they are.
    watches_ = &table.entries();
    sender_ = std::move(sender);
    for (std::size_t i = 0; i < watches_->size(); ++i) {
        const Watch &w = watches_->at(i);
        Follow &follow = follows_.emplace_back();
        // Several watches may share a node, which is then requested from the server once.
        if (!nodes_.contains(w.node))
            nodes_.append(w.node);
        if (w.every > 0.0) {
            // Seconds become milliseconds: 0.2 gives a query every 200 ms.
            follow.timer.setInterval(int(w.every * 1000.0));
            connect(&follow.timer, &QTimer::timeout, this, [this, i] { ask(i); });
        }
    }
}

const Watch &Watcher::watch(qsizetype i) const
{
    return watches_->at(std::size_t(i));
}

const Watcher::Reading &Watcher::reading(qsizetype i) const
{
    return follows_.at(std::size_t(i)).reading;
}

bool Watcher::isStale(qsizetype i) const
{
    return link_ == Link::LoggedOut || !reading(i).fresh;
}

void Watcher::setLink(Link link)
{
    link_ = link;
    for (std::size_t i = 0; i < follows_.size(); ++i) {
        Follow &follow = follows_[i];
        // Whatever was asked on the last connection is not answered on this one.
        follow.awaiting = false;
        // The old text and kind stay, so the last value can still be shown, marked as stale.
        follow.reading.fresh = false;
        // Whoever is there now says so again after this log-in.
        follow.reading.leftServer.clear();
        if (link == Link::LoggedIn && watches_->at(i).every > 0.0)
            follow.timer.start();
        else
            follow.timer.stop();
    }
    // Sent after the loop, so that a listener finds every reading already updated.
    emit linkChanged(link);
}

void Watcher::loggedIn()
{
    if (follows_.empty())
        return;
    setLink(Link::LoggedIn);
    // The events are requested before the values, so that a change following a reply is not
    // missed.
    for (const QString &node : std::as_const(nodes_))
        sender_(systemNode, QStringLiteral("flgon ") + node);
    emit log(tr("Readings follow %1").arg(nodes_.join(QStringLiteral(", "))));
    for (std::size_t i = 0; i < follows_.size(); ++i)
        ask(i);
}

void Watcher::loggedOut()
{
    if (follows_.empty())
        return;
    setLink(Link::LoggedOut);
}

void Watcher::ask(std::size_t i)
{
    Follow &follow = follows_[i];
    const Watch &w = watches_->at(i);
    // A node that does not answer gets no second query: they would pile up in its input.
    if (link_ != Link::LoggedIn || w.ask.isEmpty() || follow.awaiting)
        return;
    // If the sender returns false, nothing is awaited and the next timer tick may ask again.
    follow.awaiting = sender_(w.node, w.ask);
}

void Watcher::takeEvent(const AMsg &msg)
{
    for (std::size_t i = 0; i < follows_.size(); ++i) {
        const Watch &w = watches_->at(i);
        if (msg.fromFull != w.node)
            continue;
        if (msg.command == w.event) {
            // A value from an event does not end the wait for a reply; only an answer, a new link
            // state or the node leaving does.
            setText(i, Kind::Value, textOf(msg));
        } else if (msg.command == w.busy) {
            setFlag(i, &Reading::moving, msg.firstParam);
        } else if (msg.command == w.limit) {
            setFlag(i, &Reading::atLimit, msg.firstParam);
        }
    }
}

void Watcher::setFlag(std::size_t i, bool Reading::*flag, const QString &text)
{
    Reading &reading = follows_[i].reading;
    const bool on = text == QLatin1String("1");
    // Text other than "0" or "1" leaves the flag as it was, and an unchanged flag sends no signal.
    if ((on || text == QLatin1String("0")) && on != reading.*flag) {
        reading.*flag = on;
        emit readingChanged(int(i));
    }
}

void Watcher::nodeLeft(const QString &node)
{
    for (std::size_t i = 0; i < follows_.size(); ++i) {
        if (AMsg::bareNode(watches_->at(i).node) != node)
            continue;
        Follow &follow = follows_[i];
        // The reply will not come from a node that left; a wait kept here would block the query in
        // nodeReturned.
        follow.awaiting = false;
        follow.reading.fresh = false;
        follow.reading.leftServer = node;
        emit readingChanged(int(i));
    }
}

void Watcher::nodeReturned(const QString &node)
{
    for (std::size_t i = 0; i < follows_.size(); ++i) {
        if (AMsg::bareNode(watches_->at(i).node) != node)
            continue;
        // The reading stays not fresh until a value or an error arrives, so the row remains stale
        // for now.
        follows_[i].reading.leftServer.clear();
        emit readingChanged(int(i));
        ask(i);
    }
}

void Watcher::takeAnswer(const AMsg &msg)
{
    // The server's own messages are either answers to flgon or the return of a query it could not
    // deliver.
    if (msg.fromFull == systemNode) {
        if (msg.command == QLatin1String("flgon"))
            takeFlgonAnswer(textOf(msg));
        else
            takeBounce(msg);
        return;
    }
    for (std::size_t i = 0; i < follows_.size(); ++i) {
        const Watch &w = watches_->at(i);
        if (msg.fromFull == w.node && asksWith(w, msg.command))
            answered(i, textOf(msg));
    }
}

void Watcher::takeBounce(const AMsg &msg)
{
    const QString node = msg.downNode();
    if (node.isEmpty())
        return;
    const QString text = msg.downReply().left(Watch::maxKeptLength);
    for (std::size_t i = 0; i < follows_.size(); ++i) {
        // With channels, one returned command can therefore answer several watches of the same
        // node.
        const Watch &w = watches_->at(i);
        // The server names the node without its channel.
        if (asksWith(w, msg.command) && AMsg::bareNode(w.node) == node)
            answered(i, text);
    }
}

void Watcher::takeFlgonAnswer(const QString &text)
{
    // The node may be in the list from before: that is what was asked for.
    if (!isError(text) || text.contains(QLatin1String("already in the list")))
        return;
    // The same refusal at each log-in is logged once; a different text is logged again.
    if (text == loggedFlgonError_)
        return;
    loggedFlgonError_ = text;
    emit log(tr("The server does not relay the events asked for: %1").arg(text), QColor(255, 0, 0));
}

void Watcher::answered(std::size_t i, const QString &text)
{
    // An error ends the wait too, so the timer goes on asking.
    follows_[i].awaiting = false;
    setText(i, isError(text) ? Kind::Error : Kind::Value, text);
}

void Watcher::setText(std::size_t i, Kind kind, const QString &text)
{
    Follow &follow = follows_[i];
    Reading &reading = follow.reading;
    reading.kind = kind;
    reading.text = text;
    // An error is as current as a value, so it also counts as fresh.
    reading.fresh = true;
    if (kind == Kind::Value) {
        // A good value forgets the logged error: a query failing repeatedly with one text logs it
        // once, but after a recovery the same text is logged again.
        follow.loggedError.clear();
    } else if (text != follow.loggedError) {
        follow.loggedError = text;
        const Watch &w = watches_->at(i);
        emit log(tr("Reading %1 from %2: %3").arg(w.label, w.node, text), QColor(255, 0, 0));
    }
    emit readingChanged(int(i));
}
