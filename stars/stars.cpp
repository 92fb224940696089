#include "stars.h"

#include "app/settings.h"

#include <QRegularExpressionValidator>

namespace {

const QColor red(255, 0, 0);

} // namespace

Stars::Stars(QWidget *parent)
    : QFrame(parent)
    , link_(new StarsLink(this))
{
    qRegisterMetaType<AMsg>();
    setupUi(this);

    registerBuiltInCommands();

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
    // Only digits can be typed; whether the number names a port is said when it is used.
    portLE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), portLE));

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
    const int shownBefore = stat_.state();
    switch (link_->state()) {
    case StarsLink::State::LoggedIn:
    case StarsLink::State::Closing:
        stat_.setState(ConnectStat::Connected);
        break;
    case StarsLink::State::AwaitingAnswer:
    case StarsLink::State::LogInFailed:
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
    if (stat_.state() != shownBefore)
        emit shownStateChanged(stat_.state());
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
    trimHost();
    history_.note(ServerHistory::Kind::Host, hostLE->text());
}

void Stars::trimHost()
{
    // Blanks copied in with a host name are never part of it.
    const QString host = hostLE->text().trimmed();
    if (host != hostLE->text())
        hostLE->setText(host);
}

QString Stars::endpointProblem() const
{
    if (hostLE->text().isEmpty())
        return tr("No server host given: not connecting");
    const Settings::Port port = Settings::port(portLE->text());
    if (!port.problem.isEmpty())
        return tr("Port \"%1\" is not a number from 1 to 65535: not connecting")
            .arg(portLE->text());
    return QString();
}

void Stars::newPort()
{
    history_.note(ServerHistory::Kind::Port, portLE->text());
}

void Stars::connectToStars()
{
    // Only a request that starts a connection needs a usable server; the others end one.
    if (link_->state() == StarsLink::State::Idle) {
        trimHost();
        const QString problem = endpointProblem();
        if (!problem.isEmpty()) {
            emit log(problem, red);
            return;
        }
    }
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

void Stars::registerBuiltInCommands()
{
    struct BuiltIn
    {
        int id;
        const char *name;
        const char *help;
        std::function<QString(const AMsg &)> answer;
    };
    const BuiltIn builtIns[] = {
        {0, "Hello", "Answer greeting message",
         [this](const AMsg &) {
             return QStringLiteral("Hello! I am %1. Nice to meet you!").arg(nameOnStarsLE->text());
         }},
        {1, "Help", "Show help message", [this](const AMsg &msg) { return answerHelp(msg); }},
        {2, "IsBusy", "Answer if Marlox is busy",
         [this](const AMsg &) { return busy_ ? QStringLiteral("1") : QStringLiteral("0"); }},
    };
    for (const BuiltIn &c : builtIns)
        commands_.add(c.id, QString::fromLatin1(c.name), QString::fromLatin1(c.help), c.answer);
}

void Stars::handleMsg(const QString &line)
{
    AMsg msg;
    if (!msg.parse(line))
        return;
    // Only a request is answered: a reply or an event with a command's name is another node's
    // news (answering a reply "@Hello" would start two greeters answering each other for ever).
    const CommandEntry *command = msg.kind == AMsg::Ask ? commands_.find(msg.command) : nullptr;
    if (command && command->answer) {
        sendAns(msg, command->answer(msg));
        return;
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
}

void Stars::addCommand(const QString &name, const QString &help,
                       std::function<QString(const AMsg &)> answer)
{
    commands_.add(commands_.nextFreeId(), name, help, std::move(answer));
}

QString Stars::answerHelp(const AMsg &aMsg) const
{
    if (aMsg.params.isEmpty())
        return QStringLiteral("Commands : ") + commands_.commandList();
    if (commands_.idOf(aMsg.firstParam) == CommandRegistry::NotFound)
        return QStringLiteral("Er: Command [%1] not found.").arg(aMsg.firstParam);
    return QStringLiteral(": ") + commands_.helpOf(aMsg.firstParam);
}
