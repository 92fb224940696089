#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>

class ConfigStore;

// The lock that scan software sets on the panel: while it holds, no action command and no jog
// value goes out (stops always do, and sets still switch). Only the nodes of the REMOTE_LOCK
// lines may lock or unlock, and once locked only the node that holds the lock lifts it (or the
// operator, at the panel); anyone may ask whether it is locked. The lock belongs to the panel,
// not to the connection: it survives a reconnect.
//
// The server does not check who sent a line, so this keeps cooperating programs out of each
// other's way; it is no access control.
class RemoteLock : public QObject
{
    Q_OBJECT

public:
    explicit RemoteLock(QObject *parent = nullptr);

    // One REMOTE_LOCK line (its items after the key): the nodes it names, each as a sender is
    // compared (without a channel), and what is wrong with the line.
    struct Line
    {
        QStringList nodes;
        QStringList problems;
    };
    [[nodiscard]] static Line readLine(const QString &value);
    // The node names of every REMOTE_LOCK line, in file order, each once.
    [[nodiscard]] static QStringList allowedNodes(const ConfigStore &store);
    void setAllowedNodes(const QStringList &nodes) { allowed_ = nodes; }
    // Without REMOTE_LOCK lines the panel answers none of the lock commands.
    [[nodiscard]] bool isEnabled() const { return !allowed_.isEmpty(); }

    [[nodiscard]] bool isLocked() const { return locked_; }
    // The node that holds the lock, and the reason it gave.
    [[nodiscard]] QString holder() const { return holder_; }
    [[nodiscard]] QString reason() const { return reason_; }

    // A Lock or Unlock request from the node `fromNode` (its channel left out): the reply text
    // after the command ("Ok:" or "Er: ..."). The holder may lock again with a new reason.
    [[nodiscard]] QString lock(const QString &fromNode, const QString &reason);
    [[nodiscard]] QString unlock(const QString &fromNode);
    // The operator takes the lock off at the panel.
    void unlockHere();

signals:
    void lockedChanged(bool locked);
    void log(const QString &msg, const QColor &c);

private:
    // Logs the refused request and gives its reply.
    [[nodiscard]] QString refuse(const QString &command, const QString &fromNode,
                                 const QString &why);

    QStringList allowed_;
    bool locked_ = false;
    QString holder_;
    QString reason_;
};
