#include "stars.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTextStream>

namespace {

const QString historyFileName = QStringLiteral("SSVHistory.dat");
// Shown in place of the key: the key itself never reaches the log.
const QString keyMask = QStringLiteral("********");
const QColor black(0, 0, 0);
const QColor red(255, 0, 0);

} // namespace

Stars::Stars(QWidget *parent)
    : QFrame(parent)
{
    qRegisterMetaType<AMsg>();
    setupUi(this);

    commands_.add(0, QStringLiteral("Hello"), QStringLiteral("Answer greeting message"));
    commands_.add(1, QStringLiteral("Help"), QStringLiteral("Show help message"));
    commands_.add(2, QStringLiteral("IsBusy"), QStringLiteral("Answer if Marlox is busy"));

    stat_.setWidgets(statusL, connectB);
    stat_.setState(ConnectStat::Disconnected);
    connect(&stat_, &ConnectStat::askConnect, this, &Stars::connectToStars);
    connect(&stat_, &ConnectStat::askDisconnect, this, &Stars::connectToStars);

    // A child of the panel, so that it is deleted with it even when no event loop runs any more.
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &Stars::connectedToStars);
    connect(socket_, &QTcpSocket::disconnected, this, &Stars::disconnectedFromStars);
    connect(socket_, &QTcpSocket::readyRead, this, &Stars::receive);
    connect(socket_, &QTcpSocket::errorOccurred, this, &Stars::socketError);
    connect(this, &Stars::starsIsReady, this, &Stars::loggedIn);
    reconnectTimer_.setSingleShot(true);
    connect(&reconnectTimer_, &QTimer::timeout, this, &Stars::attemptConnection);
    connect(hostLE, &QLineEdit::editingFinished, this, &Stars::newHost);
    connect(portLE, &QLineEdit::editingFinished, this, &Stars::newPort);

    // Whatever the server sends or fails to send, the panel holds a bounded amount and waits a
    // bounded time.
    socket_->setReadBufferSize(maxLineLength);
    logInTimer_.setSingleShot(true);
    logInTimer_.setInterval(logInTimeout);
    connect(&logInTimer_, &QTimer::timeout, this, &Stars::logInTimedOut);
    connect(socket_, &QTcpSocket::connected, this, &Stars::beginLogIn);
    connect(socket_, &QTcpSocket::disconnected, this, &Stars::endLogIn);

    setBusy(false);
}

Stars::~Stars()
{
    // The socket outlives this part of the panel: it must not call back into it.
    disconnect(socket_, nullptr, this, nullptr);
    if (stat_.state() == ConnectStat::Connected)
        closeConnection();
}

quint16 Stars::portFromText(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? quint16(n) : quint16(0);
}

void Stars::connectedToStars()
{
    // Command lines are short and interactive: none may wait behind Nagle's algorithm.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void Stars::disconnectedFromStars()
{
    const int ended = stat_.state();
    stat_.setState(ConnectStat::Disconnected);
    emit starsIsNotReady();
    if (closingOnRequest_) {
        closingOnRequest_ = false;
        return;
    }
    // A log-in that failed (key rejected, no key to send, no answer to it) would only fail the
    // same way again, so it ends the retries instead.
    if (ended == ConnectStat::Connecting) {
        if (reconnectMs_ > 0)
            emit log(tr("Log-in to %1 did not succeed; not retrying").arg(endpoint()), red);
        stopRetrying();
        return;
    }
    retryLater();
}

void Stars::closeConnection()
{
    socket_->close();
}

void Stars::receive()
{
    // The bytes go from the socket (whose own buffer is bounded too) into pending_, never more
    // than one line's bound, and each byte is looked at once in the search for a line end.
    while (socket_->state() == QAbstractSocket::ConnectedState) {
        const qsizetype scanFrom = pending_.size();
        const qint64 room = qMin(qint64(maxLineLength - scanFrom), socket_->bytesAvailable());
        if (room <= 0)
            break;
        pending_.resize(scanFrom + room);
        const qint64 got = socket_->read(pending_.data() + scanFrom, room);
        pending_.resize(scanFrom + qMax(got, qint64(0)));
        if (got <= 0)
            break;
        qsizetype start = 0;
        for (qsizetype lf = pending_.indexOf('\n', scanFrom); lf >= 0;
             lf = pending_.indexOf('\n', start)) {
            handleLine(QString::fromUtf8(pending_.constData() + start, lf + 1 - start));
            start = lf + 1;
            // A rejected log-in disconnects inside the loop; lines still buffered then belong to
            // nobody.
            if (socket_->state() != QAbstractSocket::ConnectedState) {
                pending_.clear();
                return;
            }
        }
        pending_.remove(0, start);
    }
    if (pending_.size() >= maxLineLength && socket_->state() == QAbstractSocket::ConnectedState) {
        pending_.clear();
        emit log(tr("line from the server too long; connection closed"), red);
        socket_->abort();
    }
}

void Stars::handleLine(const QString &line)
{
    emit vlog(tr("msg from stars[%1]").arg(line.simplified()), black);
    switch (stat_.state()) {
    case ConnectStat::Disconnected:
        sendKey(line);
        stat_.setState(ConnectStat::Connecting);
        logInTimer_.start(); // now for the answer to the key
        break;
    case ConnectStat::Connecting:
        if (isAccepted(line)) {
            logInTimer_.stop();
            stat_.setState(ConnectStat::Connected);
            emit starsIsReady();
            emit log(tr("Connected To Stars"), black);
        } else {
            socket_->disconnectFromHost();
        }
        break;
    case ConnectStat::Connected:
        handleMsg(line);
        break;
    default:
        break;
    }
}

bool Stars::writeBounded(const QByteArray &bytes)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    const qint64 written = socket_->write(bytes);
    // On the wire now, not when the event loop next runs: whatever the caller does after sending
    // (the main window logs every command) must not delay it.
    socket_->flush();
    if (socket_->bytesToWrite() > maxPendingWrite) {
        // The peer takes nothing: what waits would only grow, and none of it is going out.
        emit log(tr("the server does not read what is sent (more than %1 KiB waiting); "
                    "connection closed")
                     .arg(maxPendingWrite / 1024),
                 red);
        socket_->abort();
        return false;
    }
    return written == bytes.size();
}

void Stars::beginLogIn()
{
    pending_.clear();
    logInTimer_.start(); // for the challenge
}

void Stars::endLogIn()
{
    logInTimer_.stop();
    pending_.clear();
}

void Stars::logInTimedOut()
{
    if (socket_->state() != QAbstractSocket::ConnectedState
        || stat_.state() == ConnectStat::Connected)
        return;
    const double seconds = double(logInTimer_.interval()) / 1000;
    emit log((stat_.state() == ConnectStat::Disconnected
                  ? tr("no challenge from the server within %1 s; connection closed")
                  : tr("no answer to the key from the server within %1 s; connection closed"))
                 .arg(seconds),
             red);
    socket_->abort();
}

void Stars::newHost()
{
    QString host;
    QString port;
    readHistory(host, port);
    if (hostLE->text() != host)
        appendHistory(QStringLiteral("A: %1\n").arg(hostLE->text()));
}

void Stars::newPort()
{
    QString host;
    QString port;
    readHistory(host, port);
    if (portLE->text() != port)
        appendHistory(QStringLiteral("P: %1\n").arg(portLE->text()));
}

void Stars::connectToStars()
{
    if (stat_.state() == ConnectStat::Connected) {
        // The user ends this connection: it is not retried.
        closingOnRequest_ = true;
        stopRetrying();
        closeConnection();
        return;
    }
    attemptConnection();
}

void Stars::attemptConnection()
{
    // The socket would refuse a second attempt anyway; asking it would only warn.
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        return;
    reconnectTimer_.stop();
    attemptHost_ = hostLE->text();
    attemptPort_ = portFromText(portLE->text());
    socket_->connectToHost(attemptHost_, attemptPort_);
}

void Stars::socketError(QAbstractSocket::SocketError)
{
    // While retrying, attempts fail quietly: the user was told once when the retries started.
    if (!retrying_)
        emit log(tr("Stars server %1: %2").arg(endpoint(), socket_->errorString()), red);
    // An attempt that never got a connection ends here; an open one ends in
    // disconnectedFromStars.
    if (socket_->state() == QAbstractSocket::UnconnectedState
        && stat_.state() == ConnectStat::Disconnected && !closingOnRequest_)
        retryLater();
}

void Stars::retryLater()
{
    if (reconnectMs_ <= 0)
        return;
    if (!retrying_) {
        retrying_ = true;
        emit log(tr("Retrying the connection to %1 every %2 s")
                     .arg(endpoint(), QString::number(reconnectMs_ / 1000.0)),
                 black);
    }
    reconnectTimer_.start(reconnectMs_);
}

void Stars::loggedIn()
{
    if (retrying_)
        emit log(tr("Reconnected to %1").arg(endpoint()), black);
    stopRetrying();
}

void Stars::stopRetrying()
{
    reconnectTimer_.stop();
    retrying_ = false;
}

void Stars::setReconnectInterval(int ms)
{
    reconnectMs_ = qMax(0, ms);
    if (reconnectMs_ == 0)
        stopRetrying();
}

QString Stars::endpoint() const
{
    // An IPv6 address needs brackets before its port.
    const QString host = attemptHost_.contains(u':') ? u'[' + attemptHost_ + u']' : attemptHost_;
    return host + u':' + QString::number(attemptPort_);
}

QString Stars::notSentReason() const
{
    switch (stat_.state()) {
    case ConnectStat::Connected:
        return tr("write failed");
    case ConnectStat::Connecting:
        return tr("not logged in");
    default:
        return tr("not connected");
    }
}

void Stars::setBusy(bool f)
{
    if (f != busy_)
        sendEvent(QString(), QStringLiteral("ChangedIsBusy %1").arg(f ? 1 : 0));
    busy_ = f;
}

void Stars::sendOk(const AMsg &aMsg)
{
    sendAns(aMsg, QStringLiteral("Ok:"));
}

void Stars::sendAns(const AMsg &aMsg, const QString &ans)
{
    const QString text = u'@' + aMsg.command + u' ' + ans;
    emit sendingAnsToStars(sendLine(aMsg.toNode, aMsg.toChild, aMsg.from, text));
}

void Stars::sendEvent(const QString &fromCh, const QString &event)
{
    emit sendingEventToStars(
        sendLine(nameOnStarsLE->text(), fromCh, QStringLiteral("System"), u'_' + event));
}

void Stars::sendCmd(const QString &fromCh, const QString &to, const QString &cmd)
{
    sendCmdV(fromCh, to, cmd, QString());
}

void Stars::sendCmdV(const QString &fromCh, const QString &to, const QString &cmd,
                     const QString &val)
{
    const QString text = val.isEmpty() ? cmd : cmd + u' ' + val;
    emit sendingAskToStars(sendLine(nameOnStarsLE->text(), fromCh, to, text));
}

QString Stars::sendLine(const QString &nodeName, const QString &fromCh, const QString &to,
                        const QString &text)
{
    const QString line = composeLine(senderName(nodeName, fromCh), to, text);
    // A line that did not go out is never reported as sent.
    if (stat_.state() != ConnectStat::Connected) {
        lastSendFailure_ = notSentReason();
        return QStringLiteral("Stars is not ready (") + line + u')';
    }
    if (!writeBounded(encodeLine(line))) {
        lastSendFailure_ = tr("write failed");
        return QStringLiteral("Stars is not ready (") + line + u')';
    }
    lastSendFailure_.clear();
    if (logSendingMsg)
        emit log(tr("---- Snd %1").arg(line), sendColor);
    return line;
}

void Stars::handleMsg(const QString &line)
{
    AMsg msg;
    msg.parse(line);
    const int id = commands_.idOf(msg.command);
    if (!msg.valid)
        return;
    switch (id) {
    case 0:
        sendAns(msg,
                QStringLiteral("Hello! I am %1. Nice to meet you!").arg(nameOnStarsLE->text()));
        break;
    case 1:
        answerHelp(msg);
        break;
    case 2:
        sendAns(msg, busy_ ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    default:
        switch (msg.kind) {
        case AMsg::Ask:
            emit anyAsk(msg);
            break;
        case AMsg::Event:
            emit anyEvent(msg);
            break;
        case AMsg::Ans:
            emit anyAns(msg);
            break;
        default:
            break;
        }
        break;
    }
}

void Stars::answerHelp(const AMsg &aMsg)
{
    if (aMsg.params.isEmpty()) {
        sendAns(aMsg, QStringLiteral("Commands : ") + commands_.commandList());
    } else if (commands_.idOf(aMsg.firstParam) == CommandRegistry::NotFound) {
        sendAns(aMsg, QStringLiteral("Er: Command [%1] not found.").arg(aMsg.firstParam));
    } else {
        sendAns(aMsg, QStringLiteral(": ") + commands_.helpOf(aMsg.firstParam));
    }
}

void Stars::sendKey(const QString &challenge)
{
    readKeyFile();
    if (keys.isEmpty()) {
        emit log(tr("I have no key to exchange with Stars."), black);
        return;
    }
    bool ok = false;
    int n = challenge.trimmed().toInt(&ok, 10);
    if (!ok)
        n = 0;
    // A negative challenge takes the non-negative remainder, so the index stays in the list.
    const qsizetype count = keys.size();
    const qsizetype index = ((n % count) + count) % count;
    const QString node = nameOnStarsLE->text();
    if (!writeBounded((node + u' ' + keys.at(index) + u'\n').toLatin1()))
        return;
    emit log(tr("sending key [%1][%2]").arg(node, keyMask), black);
}

void Stars::readKeyFile()
{
    keys.clear();
    const QString path = QFileInfo(keyFileLE->text()).absoluteFilePath();
    emit log(tr("opening key file [%1]").arg(path), black);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit log(tr("Can't open key file [%1]").arg(path), black);
        return;
    }
    QTextStream in(&file);
    while (!in.atEnd())
        keys.append(in.readLine().simplified());
}

bool Stars::isAccepted(const QString &line) const
{
    return line.startsWith(QStringLiteral("System>%1 Ok:").arg(nameOnStarsLE->text()));
}

void Stars::readHistory(QString &host, QString &port) const
{
    QFile file(historyFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    host.clear();
    port.clear();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList words = in.readLine().simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        const QString key = words.at(0).toUpper();
        if (key == QLatin1String("A:"))
            host = words.at(1);
        else if (key == QLatin1String("P:"))
            port = words.at(1);
    }
}

void Stars::appendHistory(const QString &text) const
{
    QFile file(historyFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << text;
}
