#pragma once

#include "stars/amsg.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

struct Watch;
class WatchTable;

// Follows the nodes of the WATCH lines while logged in: at every log-in it asks the server to
// relay each watched node's events (once per distinct node), then sends each watch's query, and
// repeats the queries at their intervals with never more than one unanswered query per watch.
// The node's events and replies set the readings; an error reply is logged once until it
// changes. Nothing is logged per value: the panel shows the readings at the screen's pace.
class Watcher : public QObject
{
    Q_OBJECT

public:
    // Hands one command to a node; true when the line was written to the server.
    using Sender = std::function<bool(const QString &node, const QString &text)>;

    enum class Link {
        LoggedOut, // every reading is stale
        LoggedIn, // a reading is stale until a value or an error arrives after the log-in
    };
    Q_ENUM(Link)

    enum class Kind {
        None, // nothing received yet
        Value,
        Error, // a reply that starts with "Er:"
    };

    struct Reading
    {
        // The value as received (trimmed and bounded), or the error text.
        QString text;
        Kind kind = Kind::None;
        bool moving = false;
        // The node's limit event said 1 last.
        bool atLimit = false;
        // The node left the server (its name without the channel); empty while it is there.
        QString leftServer;
        // Received since the last log-in.
        bool fresh = false;
    };

    explicit Watcher(QObject *parent = nullptr);

    // Follows the watches of the table (loaded, never changing afterwards) and sends through
    // `sender`. Call once before any other call.
    void setup(const WatchTable &table, Sender sender);

    [[nodiscard]] Link link() const { return link_; }
    [[nodiscard]] qsizetype count() const { return qsizetype(follows_.size()); }
    [[nodiscard]] const Watch &watch(qsizetype i) const;
    [[nodiscard]] const Reading &reading(qsizetype i) const;
    [[nodiscard]] bool isStale(qsizetype i) const;
    // The reading of the WATCH id `id` as a number, while it is fresh and its node on the
    // server; none otherwise (stale, an error, not a number, no such id).
    [[nodiscard]] std::optional<double> position(const QString &id) const;

public slots:
    void loggedIn();
    void loggedOut();
    // A message from the server that the client panel did not answer itself.
    void takeEvent(const AMsg &msg);
    void takeAnswer(const AMsg &msg);
    // The server says that `node` (without its channel) left, or came back: its readings are
    // stale until it is back and has sent again; its queries are asked again on its return.
    void nodeLeft(const QString &node);
    void nodeReturned(const QString &node);

signals:
    void linkChanged(Watcher::Link link);
    // A reading changed; said for every event, so receivers only take note.
    void readingChanged(int watch);
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));

private:
    struct Follow
    {
        Reading reading;
        // A query went out and its reply has not come.
        bool awaiting = false;
        // The error text last logged; empty once a value came.
        QString loggedError;
        QTimer timer;
    };

    void setLink(Link link);
    void ask(std::size_t i);
    void answered(std::size_t i, const QString &text);
    void setText(std::size_t i, Kind kind, const QString &text);
    // A 0 or 1 event: sets `flag` of the reading; any other text changes nothing.
    void setFlag(std::size_t i, bool Reading::*flag, const QString &text);
    // The server answers a query for a node that is not connected with "Er: NODE is down.".
    void takeBounce(const AMsg &msg);
    void takeFlgonAnswer(const QString &text);

    const std::vector<Watch> *watches_ = nullptr;
    std::deque<Follow> follows_;
    // Each watched node once, in file order.
    QStringList nodes_;
    Sender sender_;
    Link link_ = Link::LoggedOut;
    QString loggedFlgonError_;
};
