#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

struct AMsg;

// Hears the answers to the commands the program sent to nodes: a reply that starts with "Er:"
// is a refusal (a driver's "Er: Busy.") or the server's word that the node is not there
// ("Er: Stage2X is down."), and a failure must not read as success. Each is logged red with the
// node and the command, at most once a second per node and command, so that a stick held on a
// node that is down does not flood the log. Replies without "Er:" say nothing.
class ReplyLog : public QObject
{
    Q_OBJECT

public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    explicit ReplyLog(QObject *parent = nullptr);

    // Replaces the clock (for tests).
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The program handed `text` to `node`.
    void sent(const QString &node, const QString &text);
    // A reply addressed to the program.
    void takeReply(const AMsg &msg);

    // The shortest time between two log lines of the same node and command.
    static constexpr qint64 quietMs = 1000;

signals:
    // Every refusal, logged or not: `node` as the command was sent to it.
    void refused(const QString &node, const QString &command, const QString &reason);
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));

private:
    // Says `line` unless the same node and command were said less than quietMs ago.
    void say(const QString &key, const QString &line);

    Clock clock_;
    // "node command" of every command sent, by the node's full name.
    QSet<QString> sent_;
    QHash<QString, qint64> lastSaid_;
};
