#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>

#include <functional>

struct AMsg;

// Follows the nodes the program moves and reads: at every log-in it asks the server for the
// events of each node without its channel (the server says "_Connected" and "_Disconnected"
// only for that name) and of the nodes it is given that nobody else follows; of what they send
// it says each error event in red, and tells when a node leaves the server or comes back.
class NodeFollower : public QObject
{
    Q_OBJECT

public:
    // Hands one command to a node; true when the line was written to the server.
    using Sender = std::function<bool(const QString &node, const QString &text)>;

    explicit NodeFollower(QObject *parent = nullptr);

    // `nodes`: every node followed (with or without a channel); `followedElsewhere`: those whose
    // events another part asks for itself. Call once before the first log-in.
    void setup(const QStringList &nodes, const QStringList &followedElsewhere, Sender sender);
    // The names this follower asks the server for, in the order it asks.
    [[nodiscard]] const QStringList &asked() const { return asked_; }

public slots:
    void loggedIn();
    void takeEvent(const AMsg &msg);
    // The server's answers to the requests for a node's events.
    void takeAnswer(const AMsg &msg);

signals:
    // The server says the node (without its channel) left, or logged in again.
    void nodeLeft(const QString &node);
    void nodeReturned(const QString &node);
    // The server now tells when the node (without its channel) comes and goes. A node that
    // logged in after a line to it bounced but before this brings no word of its return.
    void nodeFollowed(const QString &node);
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));

private:
    QStringList nodes_;
    QStringList bareNodes_;
    QStringList asked_;
    Sender sender_;
};
