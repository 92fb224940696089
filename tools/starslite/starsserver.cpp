#include "starsserver.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>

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
    for (const Client &c : std::as_const(clients_)) {
        c.socket->write(bytes);
        c.socket->flush();
    }
}

void StarsServer::sendLineTo(const QString &node, const QByteArray &line)
{
    for (const Client &c : std::as_const(clients_)) {
        if (c.loggedIn && c.node == node) {
            c.socket->write(line + '\n');
            c.socket->flush();
        }
    }
}

void StarsServer::closeClients()
{
    const QList<Client> clients = clients_;
    for (const Client &c : clients)
        c.socket->disconnectFromHost();
}

void StarsServer::flood(qint64 bytes)
{
    for (Client &c : clients_) {
        c.floodLeft = bytes;
        feedFlood(c.socket);
    }
}

void StarsServer::feedFlood(QTcpSocket *socket)
{
    static const QByteArray piece(64 * 1024, 'x');
    Client *client = clientOf(socket);
    if (!client)
        return;
    while (client->floodLeft > 0 && socket->bytesToWrite() < piece.size()) {
        const qint64 n = qMin(client->floodLeft, qint64(piece.size()));
        if (socket->write(piece.constData(), n) != n)
            return;
        client->floodLeft -= n;
        floodSent_ += n;
    }
}

void StarsServer::setReading(bool on)
{
    reading_ = on;
    // A read buffer of one byte that is never emptied makes the socket stop reading.
    for (const Client &c : std::as_const(clients_)) {
        c.socket->setReadBufferSize(on ? 0 : 1);
        if (on)
            onReadyRead(c.socket);
    }
}

QStringList StarsServer::loggedInNodes() const
{
    QStringList nodes;
    for (const Client &c : clients_) {
        if (c.loggedIn)
            nodes.append(c.node);
    }
    return nodes;
}

void StarsServer::clearReceived()
{
    receivedBytes_.clear();
    receivedLines_.clear();
    messageLines_.clear();
}

void StarsServer::onNewConnection()
{
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (!reading_)
            socket->setReadBufferSize(1);
        clients_.append(Client {socket, false, QString()});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feedFlood(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            clients_.removeIf([socket](const Client &c) { return c.socket == socket; });
            socket->deleteLater();
            emit clientDisconnected();
        });
        emit clientConnected();
        if (misbehaviour_ == Misbehaviour::NoChallenge || misbehaviour_ == Misbehaviour::Silent)
            continue;
        socket->write(challenge_ + '\n');
        socket->flush();
        if (misbehaviour_ == Misbehaviour::CloseAfterChallenge)
            socket->disconnectFromHost();
    }
}

void StarsServer::onReadyRead(QTcpSocket *socket)
{
    if (!reading_)
        return;
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine();
        receivedBytes_ += line;
        line.chop(1);
        receivedLines_.append(line);
        emit lineReceived(line);
        Client *client = clientOf(socket);
        if (!client)
            return;
        if (client->loggedIn) {
            messageLines_.append(line);
            emit messageReceived(client->node, line);
            onMessageLine(*client, line);
        } else {
            onKeyLine(*client, line);
        }
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void StarsServer::onKeyLine(Client &client, const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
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
        client.socket->write("System>" + node + " Er: Bad key\n");
        client.socket->flush();
        emit rejected(line);
        client.socket->disconnectFromHost();
        return;
    }
    client.loggedIn = true;
    client.node = QString::fromLatin1(node);
    client.socket->write("System>" + node + " Ok:\n");
    client.socket->flush();
    emit loggedIn(client.node);
}

void StarsServer::onMessageLine(const Client &client, const QByteArray &line)
{
    const qsizetype gt = line.indexOf('>');
    const qsizetype blank = line.indexOf(' ');
    if (gt < 0 || blank < gt)
        return;
    const QByteArray to = line.mid(gt + 1, blank - gt - 1);
    const QString toNode
        = QString::fromLatin1(to.left(to.indexOf('.') < 0 ? to.size() : to.indexOf('.')));
    if (toNode == QLatin1String("System"))
        return;
    bool delivered = false;
    for (const Client &c : std::as_const(clients_)) {
        if (c.loggedIn && c.node == toNode) {
            c.socket->write(line + '\n');
            c.socket->flush();
            delivered = true;
        }
    }
    if (!delivered && bounceUnknown_) {
        const QByteArray from = line.left(gt);
        client.socket->write("System>" + from + " @" + line.mid(blank + 1)
                             + " Er: " + toNode.toLatin1() + " is down.\n");
        client.socket->flush();
    }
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
    if (keys.isEmpty())
        return false;
    bool ok = false;
    qint64 n = challenge_.trimmed().toInt(&ok);
    if (!ok)
        n = 0;
    const qint64 count = keys.size();
    const QByteArray expected = keys.at(((n % count) + count) % count).trimmed();
    return key == expected;
}

StarsServer::Client *StarsServer::clientOf(QTcpSocket *socket)
{
    for (Client &c : clients_) {
        if (c.socket == socket)
            return &c;
    }
    return nullptr;
}
