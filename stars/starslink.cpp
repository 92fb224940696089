#include "starslink.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTextStream>

#include <utility>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

namespace {

// Shown in place of the key: the key itself never reaches the log.
const QString keyMask = QStringLiteral("********");
const QColor black(0, 0, 0);
const QColor red(255, 0, 0);

} // namespace

StarsLink::StarsLink(QObject *parent)
    : QObject(parent)
    // A child, so that it goes with the link even when no event loop runs any more.
    , socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::connected, this, &StarsLink::onConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &StarsLink::onDisconnected);
    connect(socket_, &QTcpSocket::readyRead, this, &StarsLink::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, &StarsLink::onError);
    connect(socket_, &QTcpSocket::bytesWritten, this, &StarsLink::checkFlushed);
    // The last look at what the server's side acknowledged, while the socket is still there
    // to ask (its end may carry the acknowledgement of everything sent).
    connect(socket_, &QTcpSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ClosingState)
            checkFlushed();
    });
    // A failed attempt is taken once the socket has said why (errorOccurred may come after the
    // state changed), hence queued.
    connect(
        socket_, &QTcpSocket::stateChanged, this,
        [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::UnconnectedState)
                onSocketUnconnected();
        },
        Qt::QueuedConnection);

    // Whatever the server sends or fails to send, the link holds a bounded amount and waits a
    // bounded time.
    socket_->setReadBufferSize(maxLineLength);
    stateTimer_.setSingleShot(true);
    connect(&stateTimer_, &QTimer::timeout, this, &StarsLink::onStateTimeout);
    retryTimer_.setSingleShot(true);
    connect(&retryTimer_, &QTimer::timeout, this, &StarsLink::onRetryTimer);
    flushCheckTimer_.setInterval(20);
    connect(&flushCheckTimer_, &QTimer::timeout, this, &StarsLink::checkFlushed);
}

StarsLink::~StarsLink()
{
    // The socket outlives this part of the link: it must not call back into it.
    disconnect(socket_, nullptr, this, nullptr);
    if (state_ == State::LoggedIn)
        socket_->close();
}

void StarsLink::setState(State s)
{
    // Each step gets the whole time for itself; only a logged-in or idle link waits unbounded.
    switch (s) {
    case State::Connecting:
        stateTimer_.start(connectTimeout_);
        break;
    case State::AwaitingChallenge:
    case State::AwaitingAnswer:
    case State::KeyMissing:
        stateTimer_.start(logInTimeout_);
        break;
    case State::Rejected:
    case State::Closing:
        stateTimer_.start(closeTimeout_);
        break;
    case State::Idle:
    case State::LoggedIn:
    case State::WaitingToRetry:
        stateTimer_.stop();
        break;
    }
    if (s == State::WaitingToRetry)
        retryTimer_.start(reconnectMs_);
    else
        retryTimer_.stop();
    // A new connection starts with no half line; a state that reads nothing keeps none.
    if (s == State::AwaitingChallenge || !readsIn(s))
        pending_.clear();
    if (s == state_)
        return;
    state_ = s;
    emit stateChanged(s);
}

bool StarsLink::readsIn(State s)
{
    switch (s) {
    case State::AwaitingChallenge:
    case State::AwaitingAnswer:
    case State::KeyMissing:
    case State::LoggedIn:
        return true;
    default:
        return false;
    }
}

void StarsLink::setReconnectInterval(int ms)
{
    reconnectMs_ = qMax(0, ms);
    if (reconnectMs_ > 0 || !retrying_)
        return;
    if (state_ == State::WaitingToRetry) {
        stopRetrying();
        return;
    }
    // An attempt under way may still log in; only its end is no longer retried.
    retrying_ = false;
    emit stateChanged(state_);
}

StarsLink::SendResult StarsLink::unsentResult() const
{
    switch (state_) {
    case State::LoggedIn:
        return SendResult::WriteFailed;
    case State::AwaitingChallenge:
    case State::AwaitingAnswer:
    case State::KeyMissing:
    case State::Rejected:
        return SendResult::NotLoggedIn;
    default:
        return SendResult::NotConnected;
    }
}

QString StarsLink::endpoint() const
{
    // An IPv6 address needs brackets before its port.
    const QString host = host_.contains(u':') ? u'[' + host_ + u']' : host_;
    return host + u':' + QString::number(port_);
}

void StarsLink::userRequest(const QString &host, quint16 port)
{
    switch (state_) {
    case State::Idle:
        host_ = host;
        port_ = port;
        startAttempt();
        break;
    case State::Connecting:
        // An attempt of a retry cycle is the cycle; a first connection request is cancelled
        // alone (a host that drops it would keep it pending for minutes).
        if (retrying_) {
            stopRetrying();
            break;
        }
        setState(State::Idle);
        socket_->abort();
        emit log(tr("Connection to %1 cancelled").arg(endpoint()), black);
        break;
    case State::AwaitingChallenge:
        // Connected: the log-in is left to finish, within its own time-out.
        if (retrying_)
            stopRetrying();
        break;
    case State::WaitingToRetry:
        stopRetrying();
        break;
    case State::LoggedIn:
        // Moving things get their stops while the connection still takes lines.
        emit aboutToClose();
        if (state_ != State::LoggedIn)
            break;
        setState(State::Closing);
        socket_->close();
        break;
    case State::AwaitingAnswer:
    case State::KeyMissing:
    case State::Rejected:
    case State::Closing:
        break;
    }
}

void StarsLink::startAttempt()
{
    // The socket would refuse a second attempt anyway; asking it would only warn.
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        return;
    setState(State::Connecting);
    socket_->connectToHost(host_, port_);
}

void StarsLink::attemptFailed()
{
    if (reconnectMs_ <= 0) {
        setState(State::Idle);
        return;
    }
    if (!retrying_) {
        retrying_ = true;
        emit log(tr("Retrying the connection to %1 every %2 s")
                     .arg(endpoint(), QString::number(reconnectMs_ / 1000.0)),
                 black);
    }
    setState(State::WaitingToRetry);
}

void StarsLink::stopRetrying()
{
    // Called while no connection is open or one is only being made: that attempt goes too.
    retrying_ = false;
    setState(State::Idle);
    socket_->abort();
    emit log(tr("Stopped retrying the connection to %1").arg(endpoint()), black);
}

void StarsLink::onRetryTimer()
{
    if (state_ == State::WaitingToRetry)
        startAttempt();
}

void StarsLink::onConnected()
{
    if (state_ != State::Connecting)
        return;
    // Command lines are short and interactive: none may wait behind Nagle's algorithm.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    setState(State::AwaitingChallenge);
}

void StarsLink::onError()
{
    // While retrying, attempts fail quietly: the user was told once when the retries started.
    if (!retrying_ && state_ != State::Idle)
        emit log(tr("Stars server %1: %2").arg(endpoint(), socket_->errorString()), red);
    if (state_ == State::Connecting && socket_->state() == QAbstractSocket::UnconnectedState)
        attemptFailed();
}

void StarsLink::onSocketUnconnected()
{
    // An attempt that never got a connection ends here; an open one ends in onDisconnected().
    if (state_ == State::Connecting && socket_->state() == QAbstractSocket::UnconnectedState)
        attemptFailed();
}

void StarsLink::onDisconnected()
{
    flushCheckTimer_.stop();
    if (std::exchange(unflushed_, false))
        emit unflushedLost();
    switch (state_) {
    case State::AwaitingChallenge:
    case State::AwaitingAnswer:
    case State::LoggedIn:
        // Nothing rejected the key: the server went away, and may come back.
        attemptFailed();
        break;
    case State::KeyMissing:
    case State::Rejected:
        // A log-in that failed would only fail the same way again.
        if (reconnectMs_ > 0)
            emit log(tr("Log-in to %1 did not succeed; not retrying").arg(endpoint()), red);
        retrying_ = false;
        setState(State::Idle);
        break;
    case State::Closing:
        retrying_ = false;
        setState(State::Idle);
        break;
    case State::Idle:
    case State::Connecting:
    case State::WaitingToRetry:
        break;
    }
    emit ended();
}

void StarsLink::onStateTimeout()
{
    QString msg;
    switch (state_) {
    case State::Connecting:
        // Quiet while retrying, like a refused attempt.
        if (!retrying_) {
            emit log(tr("Stars server %1: no answer to the connection request within %2 s")
                         .arg(endpoint(), QString::number(double(connectTimeout_.count()) / 1000)),
                     red);
        }
        socket_->abort();
        attemptFailed();
        return;
    case State::Closing:
    case State::Rejected:
        emit log(tr("Stars server %1 did not close the connection within %2 s; connection dropped")
                     .arg(endpoint(), QString::number(double(closeTimeout_.count()) / 1000)),
                 red);
        socket_->abort();
        return;
    case State::AwaitingChallenge:
        msg = tr("no challenge from the server within %1 s; connection closed");
        break;
    case State::AwaitingAnswer:
    case State::KeyMissing:
        msg = tr("no answer to the key from the server within %1 s; connection closed");
        break;
    default:
        return;
    }
    // Quiet while retrying, like a refused attempt.
    if (!retrying_)
        emit log(msg.arg(double(logInTimeout_.count()) / 1000), red);
    socket_->abort();
}

void StarsLink::onReadyRead()
{
    // The bytes go from the socket (whose own buffer is bounded too) into pending_, never more
    // than one line's bound, and each byte is looked at once in the search for a line end.
    while (reads() && socket_->state() == QAbstractSocket::ConnectedState) {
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
            // A rejection or a failed write ends the connection inside the loop; lines still
            // buffered then belong to nobody.
            if (!reads() || socket_->state() != QAbstractSocket::ConnectedState) {
                pending_.clear();
                return;
            }
        }
        pending_.remove(0, start);
    }
    if (reads() && pending_.size() >= maxLineLength
        && socket_->state() == QAbstractSocket::ConnectedState) {
        pending_.clear();
        emit log(tr("line from the server too long; connection closed"), red);
        socket_->abort();
    }
}

void StarsLink::handleLine(const QString &line)
{
    emit vlog(tr("msg from stars[%1]").arg(line.simplified()), black);
    switch (state_) {
    case State::AwaitingChallenge:
        answerChallenge(line);
        break;
    case State::AwaitingAnswer:
    case State::KeyMissing:
        if (!isAccepted(line)) {
            setState(State::Rejected);
            socket_->disconnectFromHost();
            break;
        }
        setState(State::LoggedIn);
        emit loggedIn();
        // The log-in's own first lines (stops owed from before) may have ended it again.
        if (state_ != State::LoggedIn)
            break;
        if (retrying_) {
            retrying_ = false;
            emit log(tr("Reconnected to %1").arg(endpoint()), black);
        }
        emit log(tr("Connected To Stars"), black);
        break;
    case State::LoggedIn:
        emit messageLine(line);
        break;
    default:
        break;
    }
}

void StarsLink::answerChallenge(const QString &challenge)
{
    readKeyFile();
    if (keys_.isEmpty()) {
        emit log(tr("I have no key to exchange with Stars."), black);
        setState(State::KeyMissing);
        return;
    }
    bool ok = false;
    int n = challenge.trimmed().toInt(&ok, 10);
    if (!ok)
        n = 0;
    // A negative challenge takes the non-negative remainder, so the index stays in the list.
    const qsizetype count = keys_.size();
    const qsizetype index = ((n % count) + count) % count;
    // A failed write has ended the connection, and the state with it.
    if (write((nodeName_ + u' ' + keys_.at(index) + u'\n').toLatin1()) != SendResult::Written)
        return;
    emit log(tr("sending key [%1][%2]").arg(nodeName_, keyMask), black);
    setState(State::AwaitingAnswer);
}

void StarsLink::readKeyFile()
{
    keys_.clear();
    const QString path = QFileInfo(keyFile_).absoluteFilePath();
    emit log(tr("opening key file [%1]").arg(path), black);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit log(tr("Can't open key file [%1]").arg(path), black);
        return;
    }
    QTextStream in(&file);
    while (!in.atEnd())
        keys_.append(in.readLine().simplified());
}

bool StarsLink::isAccepted(const QString &line) const
{
    return line.startsWith(QStringLiteral("System>%1 Ok:").arg(nodeName_));
}

StarsLink::SendResult StarsLink::send(const QByteArray &bytes)
{
    if (state_ != State::LoggedIn)
        return unsentResult();
    return write(bytes);
}

void StarsLink::holdWrites()
{
    ++holds_;
}

void StarsLink::releaseWrites()
{
    if (holds_ == 0 || --holds_ > 0 || heldLines_ == 0)
        return;
    if (socket_->state() == QAbstractSocket::ConnectedState)
        socket_->flush();
    // A reset found by the flush aborts the socket, and its buffer with the held lines in it.
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        reportHeldLinesLost();
        return;
    }
    heldLines_ = 0;
    checkFlushed();
}

void StarsLink::checkFlushed()
{
    if (!unflushed_ || holds_ > 0 || socket_->bytesToWrite() > 0)
        return;
    // A line in the system's buffer is lost too when the connection is dropped.
    if (unacknowledgedBytes() > 0) {
        if (!flushCheckTimer_.isActive())
            flushCheckTimer_.start();
        return;
    }
    flushCheckTimer_.stop();
    unflushed_ = false;
    emit flushed();
}

qint64 StarsLink::unacknowledgedBytes() const
{
#ifdef Q_OS_LINUX
    int bytes = 0;
    if (::ioctl(int(socket_->socketDescriptor()), SIOCOUTQ, &bytes) == 0)
        return bytes;
#endif
    return 0;
}

void StarsLink::reportHeldLinesLost()
{
    const int lines = std::exchange(heldLines_, 0);
    if (lines == 1)
        emit log(tr("1 line logged as sent did not go out: the connection ended"), red);
    else if (lines > 1)
        emit log(tr("%n lines logged as sent did not go out: the connection ended", nullptr, lines),
                 red);
}

StarsLink::SendResult StarsLink::write(const QByteArray &bytes)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return unsentResult();
    const qint64 written = socket_->write(bytes);
    // On the wire now, not when the event loop next runs: whatever the caller does after sending
    // (the main window logs every command) must not delay it. Held lines go with the release,
    // or as soon as they fill a good part of the socket's buffer.
    const bool flushNow = holds_ == 0 || socket_->bytesToWrite() >= maxHeldBytes;
    if (flushNow)
        socket_->flush();
    // A reset found by the flush aborts the socket, and its buffer with the bytes in it.
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        reportHeldLinesLost();
        return SendResult::WriteFailed;
    }
    if (socket_->bytesToWrite() > maxPendingWrite) {
        // The peer takes nothing: what waits would only grow, and none of it is going out.
        emit log(tr("the server does not read what is sent (more than %1 KiB waiting); "
                    "connection closed")
                     .arg(maxPendingWrite / 1024),
                 red);
        socket_->abort();
        reportHeldLinesLost();
        return SendResult::WriteFailed;
    }
    if (written != bytes.size()) {
        // Half a line must not be followed by the next one.
        socket_->abort();
        reportHeldLinesLost();
        return SendResult::WriteFailed;
    }
    if (holds_ > 0)
        heldLines_ = flushNow ? 0 : heldLines_ + 1;
    unflushed_ = true;
    checkFlushed();
    return SendResult::Written;
}
