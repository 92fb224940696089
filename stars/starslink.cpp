#include "starslink.h"

#include "stars/keyfile.h"

#include <QMetaMethod>
#include <QRegularExpression>
#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// Shown in place of the key: the key itself never reaches the log.
const QString keyMask = QStringLiteral("********");
const QColor black(0, 0, 0);
const QColor red(255, 0, 0);
// The most of a server's line that goes into the log.
constexpr qsizetype maxShownAnswer = 200;

QString shortened(const QString &text)
{
    return text.size() <= maxShownAnswer ? text : text.left(maxShownAnswer) + QStringLiteral("...");
}

// Ends the sending side only: what was written goes out, followed by the end of the stream, and
// the socket still reads. A socket closed while bytes it received are unread makes the system
// reset the connection, and a reset drops what was written but not yet sent: a stop written
// just before the close would be lost while a node's events keep coming in.
bool shutDownSending(QTcpSocket &socket)
{
    socket.flush();
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0 || socket.bytesToWrite() > 0)
        return false;
#ifdef Q_OS_WIN
    return ::shutdown(SOCKET(fd), SD_SEND) == 0;
#else
    return ::shutdown(int(fd), SHUT_WR) == 0;
#endif
}

} // namespace

StarsLink::StarsLink(QObject *parent)
    : QObject(parent)
    // A child, so that it goes with the link even when no event loop runs any more.
    , socket_(new QTcpSocket(this))
    , flush_(new FlushTracker(*socket_, this))
{
    connect(socket_, &QTcpSocket::connected, this, &StarsLink::onConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &StarsLink::onDisconnected);
    connect(socket_, &QTcpSocket::readyRead, this, &StarsLink::onReadyRead);
    connect(socket_, &QTcpSocket::errorOccurred, this, &StarsLink::onError);
    connect(socket_, &QTcpSocket::bytesWritten, flush_, &FlushTracker::check);
    connect(flush_, &FlushTracker::flushed, this, &StarsLink::flushed);
    connect(flush_, &FlushTracker::unflushedLost, this, &StarsLink::unflushedLost);
    // The last look at what the server's side acknowledged, while the socket is still there
    // to ask (its end may carry the acknowledgement of everything sent).
    connect(socket_, &QTcpSocket::stateChanged, flush_, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::ClosingState)
            flush_->check();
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
}

StarsLink::~StarsLink()
{
    // The socket outlives this part of the link: it must not call back into it.
    disconnect(socket_, nullptr, this, nullptr);
    disconnect(socket_, nullptr, flush_, nullptr);
    if (state_ != State::LoggedIn)
        return;
    // The program ends: the server gets what was written (the last stops) and the end; what it
    // sent is taken in first, so that as little as possible is unread at the close.
    if (shutDownSending(*socket_)) {
        socket_->waitForReadyRead(0);
        socket_->readAll();
    }
    socket_->close();
}

void StarsLink::setState(State s, bool endCycle)
{
    // Each step gets the whole time for itself; only a logged-in or idle link waits unbounded.
    switch (s) {
    case State::Connecting:
        stateTimer_.start(connectTimeout_);
        break;
    case State::AwaitingChallenge:
    case State::AwaitingAnswer:
        stateTimer_.start(logInTimeout_);
        break;
    case State::LogInFailed:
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
    // A new connection starts with no half line and nothing written; a state that reads nothing
    // keeps no half line.
    if (s == State::Connecting)
        flush_->reset();
    if (s == State::AwaitingChallenge || !readsIn(s))
        framer_.clear();
    const bool retrying
        = s == State::WaitingToRetry || (retrying_ && !endCycle && isAttemptStep(s));
    if (s == state_ && retrying == retrying_)
        return;
    state_ = s;
    retrying_ = retrying;
    emit stateChanged(s);
}

bool StarsLink::readsIn(State s)
{
    switch (s) {
    case State::AwaitingChallenge:
    case State::AwaitingAnswer:
    case State::LoggedIn:
        return true;
    default:
        return false;
    }
}

bool StarsLink::isAttemptStep(State s)
{
    return s == State::Connecting || s == State::AwaitingChallenge || s == State::AwaitingAnswer;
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
    setState(state_, true);
}

StarsLink::SendResult StarsLink::unsentResult() const
{
    switch (state_) {
    case State::LoggedIn:
        return SendResult::WriteFailed;
    case State::AwaitingChallenge:
    case State::AwaitingAnswer:
    case State::LogInFailed:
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
        // The button of a retry cycle stops it; otherwise it reads "Connect", and connects.
        if (retrying_)
            stopRetrying();
        else
            restartAttempt(host, port);
        break;
    case State::AwaitingAnswer:
    case State::LogInFailed:
        restartAttempt(host, port);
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
        // The server closes its side when it reads the end; a socket whose writes wait closes
        // once they are out.
        if (!shutDownSending(*socket_))
            socket_->disconnectFromHost();
        break;
    case State::Closing:
        // The server is closing its side of the last connection: the new one follows.
        host_ = host;
        port_ = port;
        connectAfterClose_ = true;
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

void StarsLink::restartAttempt(const QString &host, quint16 port)
{
    const QString cancelled = endpoint();
    setState(State::Idle);
    socket_->abort();
    emit log(tr("Log-in to %1 cancelled; connecting again").arg(cancelled), black);
    host_ = host;
    port_ = port;
    startAttempt();
}

void StarsLink::attemptFailed()
{
    if (reconnectMs_ <= 0) {
        setState(State::Idle);
        return;
    }
    if (!retrying_) {
        emit log(tr("Retrying the connection to %1 every %2 s")
                     .arg(endpoint(), QString::number(reconnectMs_ / 1000.0)),
                 black);
    }
    setState(State::WaitingToRetry);
}

void StarsLink::stopRetrying()
{
    // Called while no connection is open or one is only being made: that attempt goes too.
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
    // The server's end of a connection the user closed is what was asked for.
    const bool asked
        = state_ == State::Closing && socket_->error() == QAbstractSocket::RemoteHostClosedError;
    if (!retrying_ && state_ != State::Idle && !asked)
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
    flush_->connectionEnded();
    switch (state_) {
    case State::AwaitingChallenge:
    case State::AwaitingAnswer:
    case State::LoggedIn:
        // Nothing rejected the key: the server went away, and may come back.
        attemptFailed();
        break;
    case State::LogInFailed:
        // A log-in that failed would only fail the same way again.
        if (reconnectMs_ > 0)
            emit log(tr("Log-in to %1 did not succeed; not retrying").arg(endpoint()), red);
        setState(State::Idle);
        break;
    case State::Closing:
        setState(State::Idle);
        break;
    case State::Idle:
    case State::Connecting:
    case State::WaitingToRetry:
        break;
    }
    emit ended();
    // Connect was pressed while the server closed its side: the new connection starts now.
    if (state_ == State::Idle && std::exchange(connectAfterClose_, false))
        startAttempt();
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
    case State::LogInFailed:
        emit log(tr("Stars server %1 did not close the connection within %2 s; connection dropped")
                     .arg(endpoint(), QString::number(double(closeTimeout_.count()) / 1000)),
                 red);
        socket_->abort();
        return;
    case State::AwaitingChallenge:
        msg = tr("no challenge from the server within %1 s; connection closed");
        break;
    case State::AwaitingAnswer:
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
    const auto open
        = [this] { return reads() && socket_->state() == QAbstractSocket::ConnectedState; };
    // While the server closes its side, what it still sends is read and dropped: left in the
    // buffer it would keep the socket from seeing the server's end.
    if (state_ == State::Closing) {
        socket_->readAll();
        return;
    }
    if (!open())
        return;
    // A rejection or a failed write ends the connection inside the loop; lines still buffered
    // then belong to nobody.
    const LineFramer::Outcome outcome = framer_.read(*socket_, [&](QByteArrayView line) {
        handleLine(QString::fromUtf8(line));
        return open();
    });
    if (outcome == LineFramer::Outcome::TooLong && open()) {
        framer_.clear();
        emit log(tr("line from the server too long; connection closed"), red);
        socket_->abort();
    }
}

void StarsLink::handleLine(const QString &line)
{
    // Formatting a line per message costs more than handling most of them; nothing listens to
    // it unless verbose lines are shown.
    if (isSignalConnected(QMetaMethod::fromSignal(&StarsLink::vlog)))
        emit vlog(tr("msg from stars[%1]").arg(line.simplified()), black);
    switch (state_) {
    case State::AwaitingChallenge:
        answerChallenge(line);
        break;
    case State::AwaitingAnswer: {
        if (!isAccepted(line)) {
            answerNotAccepted(line);
            break;
        }
        const bool wasRetrying = retrying_;
        setState(State::LoggedIn);
        emit loggedIn();
        // The log-in's own first lines (stops owed from before) may have ended it again.
        if (state_ != State::LoggedIn)
            break;
        if (wasRetrying)
            emit log(tr("Reconnected to %1").arg(endpoint()), black);
        emit log(tr("Connected To Stars"), black);
        break;
    }
    case State::LoggedIn:
        emit messageLine(line);
        break;
    default:
        break;
    }
}

void StarsLink::answerChallenge(const QString &challenge)
{
    const KeyFile keyFile = KeyFile::read(keyFile_);
    emit log(tr("opening key file [%1]").arg(keyFile.path()), black);
    switch (keyFile.problem()) {
    case KeyFile::Problem::None:
        break;
    case KeyFile::Problem::CannotOpen:
        emit log(tr("Can't open key file [%1]").arg(keyFile.path()), red);
        break;
    case KeyFile::Problem::NotRegular:
        emit log(tr("Key file [%1] is not a regular file").arg(keyFile.path()), red);
        break;
    case KeyFile::Problem::TooLarge:
        emit log(tr("Key file [%1] is larger than %2 KiB")
                     .arg(keyFile.path(), QString::number(KeyFile::maxSize / 1024)),
                 red);
        break;
    }
    // No answer to a key can come when no key goes out: the connection ends now.
    if (keyFile.keys().isEmpty()) {
        logInFailed(tr("I have no key to exchange with Stars."));
        return;
    }
    const QString key = keyFile.keyFor(challenge);
    // A failed write has ended the connection, and the state with it.
    if (write((nodeName_ + u' ' + key + u'\n').toLatin1()) != SendResult::Written)
        return;
    emit log(tr("sending key [%1][%2]").arg(nodeName_, keyMask), black);
    setState(State::AwaitingAnswer);
}

void StarsLink::answerNotAccepted(const QString &line)
{
    // The server's refusal, "System> Er: Bad node name or key" or "System>NODE Er: ...", in its
    // own words; any other line is shown as it came.
    static const QRegularExpression refusal(QStringLiteral("^System>\\S*\\s+Er:\\s*(.*)$"));
    const QString text = line.simplified();
    const QRegularExpressionMatch match = refusal.match(text);
    if (match.hasMatch())
        logInFailed(tr("Log-in refused by the server: %1").arg(shortened(match.captured(1))));
    else
        logInFailed(
            tr("Log-in not accepted by the server, which answered: %1").arg(shortened(text)));
}

void StarsLink::logInFailed(const QString &why)
{
    emit log(why, red);
    setState(State::LogInFailed);
    socket_->disconnectFromHost();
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
    // Lines held on a connection that is gone were counted when their write failed.
    if (holds_ == 0 || --holds_ > 0 || socket_->state() != QAbstractSocket::ConnectedState)
        return;
    if (socket_->bytesToWrite() > 0)
        socket_->flush();
    // A reset found by the flush aborts the socket, and its buffer with the held lines in it.
    if (socket_->state() != QAbstractSocket::ConnectedState) {
        reportLinesLost();
        return;
    }
    flush_->heldLinesWritten();
    flush_->check();
}

void StarsLink::reportLinesLost()
{
    const int lines = flush_->takeLostLines();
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
        reportLinesLost();
        return SendResult::WriteFailed;
    }
    if (socket_->bytesToWrite() > maxPendingWrite) {
        // The peer takes nothing: what waits would only grow, and none of it is going out.
        emit log(tr("the server does not read what is sent (more than %1 KiB waiting); "
                    "connection closed")
                     .arg(maxPendingWrite / 1024),
                 red);
        socket_->abort();
        reportLinesLost();
        return SendResult::WriteFailed;
    }
    if (written != bytes.size()) {
        // Half a line must not be followed by the next one.
        socket_->abort();
        reportLinesLost();
        return SendResult::WriteFailed;
    }
    flush_->lineTaken(!flushNow);
    flush_->check();
    return SendResult::Written;
}
