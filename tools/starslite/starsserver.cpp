/*
 * Runs a line-based message server on Qt signals: a new connection gets a challenge, its first
 * line is checked as a log-in, and later lines are relayed by node name or handled as commands to
 * System. onNewConnection ties each socket to onReadyRead, feedFlood and onDisconnected, which
 * find the shared Client record again through clientOf. The loggedIn flag decides whether a line
 * goes to onKeyLine or onMessageLine. Replies go through send, whose flush can run onDisconnected
 * before it returns, so a connection's state may have changed after every write.
 */
#include "starsserver.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#elif defined(Q_OS_UNIX)
#include <sys/socket.h>
#endif

StarsServer::StarsServer(QObject *parent)
    : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &StarsServer::onNewConnection);
}

bool StarsServer::listen(quint16 port)
{
    return server_.listen(QHostAddress(QHostAddress::LocalHost), port);
}

void StarsServer::sendLine(const QByteArray &line)
{
    sendRaw(line + '\n');
}

void StarsServer::sendRaw(const QByteArray &bytes)
{
    const QList<ClientPtr> clients = clients_;
    for (const ClientPtr &c : clients)
        send(*c, bytes);
}

void StarsServer::sendLineTo(const QString &node, const QByteArray &line)
{
    const QList<ClientPtr> clients = clients_;
    for (const ClientPtr &c : clients) {
        if (c->loggedIn && c->node == node)
            send(*c, line + '\n');
    }
}

void StarsServer::closeClients()
{
    const QList<ClientPtr> clients = clients_;
    for (const ClientPtr &c : clients) {
        // An orderly end: bytes still waiting in the socket are written before it closes, unlike
        // in resetClients().
        if (!c->ended && c->socket)
            c->socket->disconnectFromHost();
    }
}

void StarsServer::resetClients()
{
    const QList<ClientPtr> clients = clients_;
    for (const ClientPtr &c : clients) {
        if (!c->ended && c->socket)
            reset(*c->socket);
    }
}

void StarsServer::reset(QTcpSocket &socket)
{
    // Closing with a zero linger time sends a reset instead of the orderly end.
    const linger noLinger {1, 0};
#ifdef Q_OS_WIN
    ::setsockopt(SOCKET(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER,
                 reinterpret_cast<const char *>(&noLinger), sizeof noLinger);
#elif defined(Q_OS_UNIX)
    ::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
#endif
    // The linger option must be set before this call, because abort() closes the descriptor. It
    // also emits disconnected() for a connected socket, so onDisconnected runs before reset()
    // returns.
    socket.abort();
}

void StarsServer::flood(qint64 bytes)
{
    const QList<ClientPtr> clients = clients_;
    for (const ClientPtr &c : clients) {
        // Replaces what is left of an earlier flood instead of adding to it. Clients that connect
        // later start at 0 and get none.
        c->floodLeft = bytes;
        if (!c->ended && c->socket)
            feedFlood(c->socket);
    }
}

void StarsServer::feedFlood(QTcpSocket *socket)
{
    static const QByteArray piece(64 * 1024, 'x');
    const ClientPtr client = clientOf(socket);
    if (!client)
        return;
    // Runs once from flood() and then on each bytesWritten signal, which keeps the stream going
    // without a timer. With less than one piece waiting, at most one more is added. For 100000
    // bytes, the first round queues 65536 and leaves 34464; once the socket has drained below
    // 65536, the next round queues the rest.
    while (!client->ended && client->floodLeft > 0 && socket->bytesToWrite() < piece.size()) {
        const qint64 n = qMin(client->floodLeft, qint64(piece.size()));
        if (socket->write(piece.constData(), n) != n)
            return;
        client->floodLeft -= n;
        floodSent_ += n;
    }
}

void StarsServer::setReading(bool on)
{
    // Must be set before the loop, since onReadyRead returns at once while it is false.
    reading_ = on;
    // A read buffer of one byte that is never emptied makes the socket stop reading.
    const QList<ClientPtr> clients = clients_;
    for (const ClientPtr &c : clients) {
        if (c->ended || !c->socket)
            continue;
        c->socket->setReadBufferSize(on ? maxLineLength : 1);
        // Lines that arrived before the switch may already sit in the buffer, and they raise no
        // new readyRead, so they are handled here by hand.
        if (on)
            onReadyRead(c->socket);
    }
}

QStringList StarsServer::loggedInNodes() const
{
    QStringList nodes;
    for (const ClientPtr &c : clients_) {
        if (c->loggedIn)
            nodes.append(c->node);
    }
    return nodes;
}

QByteArray StarsServer::receivedBytes() const
{
    QByteArray bytes;
    for (const QByteArray &line : receivedLines_)
        bytes += line + '\n';
    return bytes;
}

QList<QByteArray> StarsServer::nodeLines() const
{
    QList<QByteArray> lines;
    for (const QByteArray &line : messageLines_) {
        // Without a blank, indexOf gives -1 and left(-1) returns the whole line. Without a '>',
        // the mid() below starts at 0 and compares the whole header. "A>System flgon B" has the
        // target "System" and is left out.
        const QByteArray header = line.left(line.indexOf(' '));
        if (header.mid(header.indexOf('>') + 1) != "System")
            lines.append(line);
    }
    return lines;
}

void StarsServer::clearReceived()
{
    receivedLines_.clear();
    messageLines_.clear();
}

void StarsServer::record(const QByteArray &line, bool message)
{
    if (!recording_)
        return;
    receivedLines_.append(line);
    if (message)
        messageLines_.append(line);
}

bool StarsServer::send(Client &client, const QByteArray &bytes)
{
    // The guarded socket pointer turns null once the socket is deleted, while the Client may live
    // on in a loop's copy of the list.
    if (client.ended || !client.socket)
        return false;
    client.socket->write(bytes);
    // A failed flush ends the connection here and now.
    client.socket->flush();
    return !client.ended;
}

void StarsServer::onNewConnection()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (receiveBufferSize_ > 0)
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                    receiveBufferSize_);
        // Whatever a client sends, the socket holds at most one line's bound of it.
        socket->setReadBufferSize(reading_ ? maxLineLength : 1);
        const auto client = std::make_shared<Client>();
        client->socket = socket;
        // The client joins the list before its signals are connected and before anything is sent,
        // so that clientOf finds it even when the first write fails.
        clients_.append(client);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedFlood(socket); });
        connect(socket, &QTcpSocket::disconnected, this,
                [this, socket] { onDisconnected(socket); });
        emit clientConnected();
        if (misbehaviour_ == Misbehaviour::NoChallenge || misbehaviour_ == Misbehaviour::Silent)
            continue;
        if (send(*client, challenge_ + '\n') && misbehaviour_ == Misbehaviour::CloseAfterChallenge)
            socket->disconnectFromHost();
    }
}

void StarsServer::onDisconnected(QTcpSocket *socket)
{
    const ClientPtr client = clientOf(socket);
    if (client) {
        // Flag and list change before the followers are told: tellFollowers then no longer walks
        // this client, and a send() further up the stack sees that it has ended.
        client->ended = true;
        clients_.removeOne(client);
        if (client->loggedIn)
            tellFollowers(client->node.toLatin1(), "_Disconnected");
    }
    // Deletion is put off because this runs inside a signal of the socket, possibly beneath a
    // write or a read loop that still uses it.
    socket->deleteLater();
    emit clientDisconnected();
}

void StarsServer::tellFollowers(const QByteArray &node, const QByteArray &event)
{
    const QList<ClientPtr> clients = clients_;
    for (const ClientPtr &c : clients) {
        if (c->loggedIn && c->followed.contains(node))
            send(*c, node + '>' + c->node.toLatin1() + ' ' + event + '\n');
    }
}

void StarsServer::onReadyRead(QTcpSocket *socket)
{
    if (!reading_)
        return;
    // Held here: the client stays valid while its lines are handled, even if it ends meanwhile.
    const ClientPtr client = clientOf(socket);
    if (!client)
        return;
    while (!client->ended && socket->canReadLine()) {
        QByteArray line = socket->readLine();
        line.chop(1);
        // Taken before the line is handled, because onKeyLine may set loggedIn; the key line
        // itself must not count as a message.
        const bool message = client->loggedIn;
        record(line, message);
        emit lineReceived(line);
        // A slot on lineReceived may have closed the connection, which leaves nothing to answer.
        if (client->ended)
            return;
        if (message) {
            emit messageReceived(client->node, line);
            onMessageLine(*client, line);
        } else {
            onKeyLine(*client, line);
        }
        // A rejected log-in closes the connection; what else it sent belongs to nobody.
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
    // The read buffer is full and holds no line end: the line is longer than the bound.
    if (!client->ended && socket->state() == QAbstractSocket::ConnectedState
        && !socket->canReadLine() && socket->bytesAvailable() >= maxLineLength) {
        emit lineTooLong(client->node);
        socket->abort();
    }
}

void StarsServer::onKeyLine(Client &client, const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
    // Only the first blank separates: "Vexlor a b" gives the node "Vexlor" and the key "a b". A
    // line without a blank is all node name, and the normal check below refuses it.
    const QByteArray node = blank < 0 ? line : line.left(blank);
    const QByteArray key = blank < 0 ? QByteArray() : line.mid(blank + 1);
    bool accept = false;
    switch (misbehaviour_) {
    case Misbehaviour::NoAnswer:
    case Misbehaviour::Silent:
        return;
    case Misbehaviour::CloseOnKey:
        client.socket->disconnectFromHost();
        return;
    case Misbehaviour::AcceptAnyKey:
        accept = true;
        break;
    case Misbehaviour::RejectAll:
        accept = false;
        break;
    default:
        accept = blank >= 0 && keyMatches(node, key);
        break;
    }
    if (!accept) {
        // The result is kept because a write that ended the connection leaves nothing to close.
        // The socket is tested again afterwards, since a slot on rejected() runs in between.
        const bool open = send(client, "System>" + node + " Er: Bad key\n");
        emit rejected(line);
        if (open && client.socket)
            client.socket->disconnectFromHost();
        return;
    }
    // One connection per node name, as the real server keeps it: a second one would take the
    // first one's lines, and its close would be announced as the first one leaving.
    if (nodeLoggedIn(QString::fromLatin1(node))) {
        const bool open = send(client, "System> Er: " + node + " already exists.\n");
        emit alreadyConnected(QString::fromLatin1(node));
        if (open && client.socket)
            client.socket->disconnectFromHost();
        return;
    }
    // Set only after the nodeLoggedIn check, which would otherwise find this very client.
    client.loggedIn = true;
    client.node = QString::fromLatin1(node);
    if (!send(client, "System>" + node + " Ok:\n"))
        return;
    tellFollowers(node, "_Connected");
    emit loggedIn(client.node);
    // Comes last, so followers and slots hear of the log-in first; the reset then runs
    // onDisconnected, which announces the node as gone.
    if (misbehaviour_ == Misbehaviour::ResetAfterAcceptance && client.socket)
        reset(*client.socket);
}

bool StarsServer::nodeLoggedIn(const QString &node) const
{
    return std::any_of(clients_.cbegin(), clients_.cend(), [&node](const ClientPtr &c) {
        return c->loggedIn && !c->ended && c->node == node;
    });
}

void StarsServer::onMessageLine(Client &client, const QByteArray &line)
{
    const qsizetype gt = line.indexOf('>');
    const qsizetype blank = line.indexOf(' ');
    // Also drops a line without a blank, as -1 is less than any position of '>', and one whose
    // first blank comes before the '>'.
    if (gt < 0 || blank < gt)
        return;
    // For "A>B.x hello", gt is 1 and blank is 5, so this takes 3 bytes from position 2, "B.x". The
    // node is what stands before the first dot, "B".
    const QByteArray to = line.mid(gt + 1, blank - gt - 1);
    const QString toNode
        = QString::fromLatin1(to.left(to.indexOf('.') < 0 ? to.size() : to.indexOf('.')));
    if (toNode == QLatin1String("System")) {
        onSystemLine(client, line.left(gt), line.mid(blank + 1));
        return;
    }
    bool delivered = false;
    const QList<ClientPtr> clients = clients_;
    for (const ClientPtr &c : clients) {
        if (c->loggedIn && c->node == toNode) {
            send(*c, line + '\n');
            // Set for a match whatever send() returns, so a receiver that drops during the write
            // causes no bounce.
            delivered = true;
        }
    }
    if (!delivered && bounceUnknown_) {
        const QByteArray from = line.left(gt);
        send(client,
             "System>" + from + " @" + line.mid(blank + 1) + " Er: " + toNode.toLatin1()
                 + " is down.\n");
    }
}

void StarsServer::onSystemLine(Client &client, const QByteArray &from, const QByteArray &text)
{
    if (text.startsWith('_')) {
        const QList<ClientPtr> clients = clients_;
        for (const ClientPtr &c : clients) {
            if (c->loggedIn && c->followed.contains(from))
                send(*c, from + '>' + c->node.toLatin1() + ' ' + text + '\n');
        }
        return;
    }
    const QList<QByteArray> words = text.simplified().split(' ');
    // There is a first word even for empty text, because split() then returns one empty element.
    const QByteArray &command = words.constFirst();
    if (command != "flgon" && command != "flgoff")
        return;
    const QByteArray node = words.value(1);
    // Stands unchanged only for a flgoff that removed the node; every other path replaces it.
    QByteArray answer = "Ok:";
    if (node.isEmpty()) {
        answer = "Er: No node given.";
    } else if (command == "flgon") {
        // Tested before the size, so naming a followed node again is answered as a duplicate even
        // when the list is full.
        if (client.followed.contains(node)) {
            answer = "Er: Node " + node + " is already in the list.";
        } else if (client.followed.size() >= maxFollowed) {
            answer = "Er: The list is full.";
        } else {
            client.followed.append(node);
            answer = "Node " + node + " has been registered.";
        }
    } else if (!client.followed.removeOne(node)) {
        answer = "Er: " + node + " is not in the list.";
    }
    send(client, "System>" + from + " @" + command + ' ' + answer + '\n');
}

QString StarsServer::keyFileOf(const QByteArray &node) const
{
    if (keyFolder_.isEmpty())
        return keyFile_;
    if (node.isEmpty() || node.startsWith('.') || node.contains('/') || node.contains('\\'))
        return QString();
    return QDir(keyFolder_).filePath(QString::fromLatin1(node) + QLatin1String(".key"));
}

bool StarsServer::keyMatches(const QByteArray &node, const QByteArray &key) const
{
    const QString keyFile = keyFileOf(node);
    if (keyFile.isEmpty())
        return false;
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> keys = file.readAll().split('\n');
    if (!keys.isEmpty() && keys.last().isEmpty())
        keys.removeLast(); // the LF that ends the last line starts no key
    // An empty file splits into one empty element, which was removed above. Returning here also
    // keeps the modulo below from dividing by zero.
    if (keys.isEmpty())
        return false;
    bool ok = false;
    qint64 n = challenge_.trimmed().toInt(&ok);
    // A challenge that is no number selects the first key.
    if (!ok)
        n = 0;
    const qint64 count = keys.size();
    // C++ remainders keep the sign of the dividend, hence the added count. With 5 keys, challenge
    // 7 gives index 2; challenge -1 gives -1, then 4. Trimming drops a CR or blanks around the
    // stored key, while the client's key is compared as received.
    const QByteArray expected = keys.at(((n % count) + count) % count).trimmed();
    return key == expected;
}

// Returns null once onDisconnected has taken the client out of the list, so a late signal from its
// socket finds nothing to do.
StarsServer::ClientPtr StarsServer::clientOf(const QTcpSocket *socket) const
{
    for (const ClientPtr &c : clients_) {
        if (c->socket == socket)
            return c;
    }
    return nullptr;
}
