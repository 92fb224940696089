/*
 * Keeps one controller on a server connection, as a chain of states driven by the socket's
 * signals. The first line after connecting is the challenge, the second the verdict on the key,
 * and later ones go to the controller, whose lines leave through send(). A timer polls the
 * controller only while logged in. fail() and disconnectFromServer() set the state to Unconnected
 * before they close the socket, so that its late signals are ignored.
 */
#include "tools/stage/stagenode.h"

#include <QFile>
#include <QTextStream>

namespace {

// Longer lines than any the server relays to a node are not the server's; the node leaves.
constexpr qint64 maxLineLength = 1024 * 1024;

} // namespace

StageNode::~StageNode()
{
    // The socket is a member and may signal while it is being destroyed, when the handlers of this
    // object must no longer run.
    socket_.disconnect(this);
}

StageNode::StageNode(const QByteArray &node, const QList<QByteArray> &channels,
                     const StageController::Settings &settings, QObject *parent)
    : QObject(parent)
    , controller_(node, channels, settings)
{
    elapsed_.start();
    clock_ = [this] { return elapsed_.elapsed(); };
    pollTimer_.setInterval(50);
    connect(&pollTimer_, &QTimer::timeout, this, &StageNode::poll);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        setState(State::AwaitingChallenge);
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &StageNode::onReadyRead);
    connect(&socket_, &QTcpSocket::disconnected, this, &StageNode::onDisconnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this] {
        // Only a failed attempt to connect is told here; a later loss comes through
        // onDisconnected().
        if (state_ == State::Connecting)
            fail(tr("cannot connect: %1").arg(socket_.errorString()));
    });
}

void StageNode::setPollInterval(int ms)
{
    pollTimer_.setInterval(ms);
    if (ms <= 0)
        pollTimer_.stop();
    else if (state_ == State::LoggedIn)
        pollTimer_.start();
}

void StageNode::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    if (state == State::LoggedIn && pollTimer_.interval() > 0)
        pollTimer_.start();
    else if (state != State::LoggedIn)
        pollTimer_.stop();
    emit stateChanged(state);
}

void StageNode::connectToServer(const QString &host, quint16 port, const QString &keyFile)
{
    if (state_ != State::Unconnected)
        return;
    keyFile_ = keyFile;
    // A connection still closing from before goes now.
    socket_.abort();
    // Set after abort(), whose signals thus still meet an unconnected node and are ignored, and
    // before connectToHost(), since an error counts only while connecting.
    setState(State::Connecting);
    socket_.connectToHost(host, port);
}

void StageNode::disconnectFromServer()
{
    if (state_ == State::Unconnected)
        return;
    // Set first: what the socket signals while it closes is no failure.
    setState(State::Unconnected);
    socket_.disconnectFromHost();
}

void StageNode::fail(const QString &reason)
{
    setState(State::Unconnected);
    socket_.abort();
    // Emitted last, so that a listener may call connectToServer() again at once.
    emit failed(reason);
}

void StageNode::onDisconnected()
{
    if (state_ == State::Unconnected)
        return;
    fail(state_ == State::LoggedIn ? tr("the server closed the connection")
                                   : tr("the server closed the connection before the log-in"));
}

void StageNode::onReadyRead()
{
    // onLine() may end the connection, so the state is looked at before each line.
    while (state_ != State::Unconnected && socket_.canReadLine()) {
        QByteArray line = socket_.readLine();
        line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        onLine(line);
    }
    // What is left here has no LF yet; without this bound an endless line would fill the memory.
    if (state_ != State::Unconnected && socket_.bytesAvailable() > maxLineLength)
        fail(tr("a line longer than %1 bytes came").arg(maxLineLength));
}

void StageNode::onLine(const QByteArray &line)
{
    emit lineReceived(line);
    switch (state_) {
    case State::Unconnected:
    case State::Connecting:
        break;
    case State::AwaitingChallenge:
        answerChallenge(line);
        break;
    case State::AwaitingAnswer:
        if (line.startsWith("System>" + node() + " Ok:"))
            setState(State::LoggedIn);
        else
            fail(tr("log-in refused: %1").arg(QString::fromUtf8(line)));
        break;
    case State::LoggedIn:
        send(controller_.take(line, clock_()));
        break;
    }
}

void StageNode::answerChallenge(const QByteArray &challenge)
{
    QFile file(keyFile_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        fail(tr("cannot read the key file %1").arg(keyFile_));
        return;
    }
    QList<QByteArray> keys;
    QTextStream in(&file);
    // Blank lines stay in the list, since dropping one would shift the number of every key after
    // it.
    while (!in.atEnd())
        keys.append(in.readLine().simplified().toLatin1());
    if (keys.isEmpty()) {
        fail(tr("the key file %1 holds no key").arg(keyFile_));
        return;
    }
    bool ok = false;
    const qint64 n = challenge.trimmed().toLongLong(&ok);
    const qint64 count = keys.size();
    // The remainder keeps the sign in C++, so count is added: with 4 keys, -1 gives 3 and 6 gives
    // 2. A challenge that is no number takes the first key.
    const qint64 index = ok ? ((n % count) + count) % count : 0;
    setState(State::AwaitingAnswer);
    // Written straight to the socket: send() writes only while logged in, and its lineSent() would
    // show the key.
    socket_.write(node() + ' ' + keys.at(index) + '\n');
}

void StageNode::poll()
{
    if (state_ == State::LoggedIn)
        send(controller_.poll(clock_()));
}

void StageNode::send(const QList<QByteArray> &lines)
{
    for (const QByteArray &line : lines) {
        // A slot on lineSent() may disconnect between two lines.
        if (state_ != State::LoggedIn)
            return;
        socket_.write(line + '\n');
        emit lineSent(line);
    }
}
