#include "stars.h"

#include "app/settings.h"

#include <QFile>
#include <QTextStream>

namespace {

const QString historyFileName = QStringLiteral("SSVHistory.dat");

} // namespace

Stars::Stars(QWidget *parent)
    : QFrame(parent)
    , link_(new StarsLink(this))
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

    // The link reads the node name and the key file when it needs them, as the fields then stand.
    link_->setNodeName(nameOnStarsLE->text());
    link_->setKeyFile(keyFileLE->text());
    connect(nameOnStarsLE, &QLineEdit::textChanged, link_, &StarsLink::setNodeName);
    connect(keyFileLE, &QLineEdit::textChanged, link_, &StarsLink::setKeyFile);
    connect(link_, &StarsLink::stateChanged, this, &Stars::showState);
    connect(link_, &StarsLink::loggedIn, this, &Stars::connectedToStars);
    connect(link_, &StarsLink::ended, this, &Stars::disconnectedFromStars);
    connect(link_, &StarsLink::aboutToClose, this, &Stars::aboutToClose);
    connect(link_, &StarsLink::flushed, this, &Stars::flushed);
    connect(link_, &StarsLink::unflushedLost, this, &Stars::unflushedLost);
    connect(link_, &StarsLink::messageLine, this, &Stars::receive);
    connect(link_, &StarsLink::log, this, qOverload<const QString &, const QColor &>(&Stars::log));
    connect(link_, &StarsLink::vlog, this,
            qOverload<const QString &, const QColor &>(&Stars::vlog));
    connect(hostLE, &QLineEdit::editingFinished, this, &Stars::newHost);
    connect(portLE, &QLineEdit::editingFinished, this, &Stars::newPort);

    setBusy(false);
}

Stars::~Stars()
{
    // The link closes its own connection; nothing it says on the way may reach a half-gone panel.
    disconnect(link_, nullptr, this, nullptr);
}

quint16 Stars::portFromText(const QString &text)
{
    return Settings::port(text).port;
}

void Stars::showState()
{
    // A retry cycle shows as trying to connect, with the button offering to stop it, until a
    // connection has delivered the challenge.
    switch (link_->state()) {
    case StarsLink::State::LoggedIn:
    case StarsLink::State::Closing:
        stat_.setState(ConnectStat::Connected);
        break;
    case StarsLink::State::AwaitingAnswer:
    case StarsLink::State::KeyMissing:
    case StarsLink::State::Rejected:
        stat_.setState(ConnectStat::Connecting);
        break;
    case StarsLink::State::WaitingToRetry:
        stat_.setState(ConnectStat::Retrying);
        break;
    case StarsLink::State::Connecting:
    case StarsLink::State::AwaitingChallenge:
        stat_.setState(link_->isRetrying() ? ConnectStat::Retrying : ConnectStat::Disconnected);
        break;
    case StarsLink::State::Idle:
        stat_.setState(ConnectStat::Disconnected);
        break;
    }
}

void Stars::connectedToStars()
{
    emit starsIsReady();
}

void Stars::disconnectedFromStars()
{
    emit starsIsNotReady();
}

void Stars::closeConnection()
{
    if (isConnected())
        connectToStars();
}

void Stars::receive(const QString &line)
{
    handleMsg(line);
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
    link_->userRequest(hostLE->text(), portFromText(portLE->text()));
}

QString Stars::reasonText(SendResult result)
{
    switch (result) {
    case SendResult::Written:
        return QString();
    case SendResult::NotConnected:
        return tr("not connected");
    case SendResult::NotLoggedIn:
        return tr("not logged in");
    case SendResult::WriteFailed:
        return tr("write failed");
    }
    return QString();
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
    sendCommand(fromCh, to, cmd, val);
}

Stars::SendResult Stars::sendCommand(const QString &fromCh, const QString &to, const QString &cmd,
                                     const QString &val)
{
    const QString text = val.isEmpty() ? cmd : cmd + u' ' + val;
    const QString line = composeLine(senderName(nameOnStarsLE->text(), fromCh), to, text);
    const SendResult result = writeLine(line);
    emit sendingAskToStars(shown(line, result));
    return result;
}

QString Stars::sendLine(const QString &nodeName, const QString &fromCh, const QString &to,
                        const QString &text)
{
    const QString line = composeLine(senderName(nodeName, fromCh), to, text);
    return shown(line, writeLine(line));
}

Stars::SendResult Stars::writeLine(const QString &line)
{
    const SendResult result = link_->send(encodeLine(line));
    if (result == SendResult::Written && logSendingMsg)
        emit log(tr("---- Snd %1").arg(line), sendColor);
    return result;
}

QString Stars::shown(const QString &line, SendResult result)
{
    // A line that did not go out is never reported as sent.
    return result == SendResult::Written ? line
                                         : QStringLiteral("Stars is not ready (") + line + u')';
}

void Stars::handleMsg(const QString &line)
{
    AMsg msg;
    msg.parse(line);
    const int id = commands_.idOf(msg.command);
    if (!msg.valid)
        return;
    // A node's reply to a command of the same name that this program sent ("@IsBusy 0" from a
    // motor it asked) is that node's answer, not a request: answering it would send the node a
    // reply to its reply.
    if (msg.kind == AMsg::Ans) {
        emit anyAns(msg);
        return;
    }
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
        if (const auto answer = addedAnswers_.constFind(id); answer != addedAnswers_.constEnd()) {
            sendAns(msg, (*answer)(msg));
            break;
        }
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

void Stars::addCommand(const QString &name, const QString &help,
                       std::function<QString(const AMsg &)> answer)
{
    // The ids after the built-in ones, past the one that means "not found".
    const int id = CommandRegistry::NotFound + 1 + int(addedAnswers_.size());
    commands_.add(id, name, help);
    if (commands_.idOf(name) == id)
        addedAnswers_.insert(id, std::move(answer));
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
