/*
 * Plays the client's side of a log-in over a line-based socket. The first line after connecting is
 * taken as the challenge, the ones after it are compared with the server's Ok until one matches,
 * and lines from then on are recorded and offered to `answer`.
 */
#include "scriptednode.h"

#include <QHostAddress>
#include <QTest>

ScriptedNode::ScriptedNode(const QByteArray &name, QObject *parent)
    : QObject(parent)
    , name_(name)
{
    connect(&socket_, &QTcpSocket::readyRead, this, &ScriptedNode::read);
}

bool ScriptedNode::logIn(quint16 port)
{
    // The handshake starts from the challenge again; lines_ keeps what earlier log-ins brought.
    challenged_ = false;
    loggedIn_ = false;
    socket_.connectToHost(QHostAddress::LocalHost, port);
    return QTest::qWaitFor([this] { return loggedIn_; }, 5000);
}

void ScriptedNode::leave()
{
    socket_.disconnectFromHost();
    if (socket_.state() != QAbstractSocket::UnconnectedState)
        socket_.waitForDisconnected(5000);
    loggedIn_ = false;
}

void ScriptedNode::send(const QByteArray &line)
{
    socket_.write(line + '\n');
    socket_.flush();
}

void ScriptedNode::read()
{
    while (socket_.canReadLine()) {
        const QByteArray line = socket_.readLine().chopped(1);
        // First the challenge, then the answer to the key.
        if (!challenged_) {
            challenged_ = true;
            socket_.write(name_ + " k1\n");
            continue;
        }
        if (!loggedIn_) {
            loggedIn_ = line == "System>" + name_ + " Ok:";
            continue;
        }
        lines_.append(line);
        if (answer) {
            const QByteArray reply = answer(line);
            if (!reply.isEmpty())
                send(reply);
        }
    }
}
