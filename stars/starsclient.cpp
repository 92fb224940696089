/*
 * Sits between the rest of the program and one StarsLink, turning send requests into message lines
 * and received lines into signals. Outgoing lines all pass through writeLine, whose result decides
 * what the sending signals report. Incoming lines enter at handleMsg, which answers requests that
 * have a registered answer and passes other requests, events and replies on as signals. Link
 * states are reduced to the few that a label shows. Host and port stay here until connectToStars
 * hands them over, while the node name and key file go to the link at once.
 */
#include "starsclient.h"

#include "app/settings.h"

#include <QMetaMethod>

namespace {

const QColor red(255, 0, 0);

} // namespace

StarsClient::StarsClient(QObject *parent)
    : QObject(parent)
    , link_(new StarsLink(this))
{
    qRegisterMetaType<AMsg>();
    registerBuiltInCommands();

    connect(link_, &StarsLink::stateChanged, this, &StarsClient::showState);
    connect(link_, &StarsLink::loggedIn, this, &StarsClient::starsIsReady);
    connect(link_, &StarsLink::ended, this, &StarsClient::starsIsNotReady);
    connect(link_, &StarsLink::aboutToClose, this, &StarsClient::aboutToClose);
    connect(link_, &StarsLink::flushed, this, &StarsClient::flushed);
    connect(link_, &StarsLink::unflushedLost, this, &StarsClient::unflushedLost);
    connect(link_, &StarsLink::messageLine, this, &StarsClient::handleMsg);
    connect(link_, &StarsLink::log, this,
            qOverload<const QString &, const QColor &>(&StarsClient::log));
}

StarsClient::~StarsClient()
{
    // The link closes its own connection; nothing it says on the way may reach a half-gone
    // client.
    disconnect(link_, nullptr, this, nullptr);
}

void StarsClient::connectNotify(const QMetaMethod &signal)
{
    // StarsLink::handleLine formats a verbose line whenever its vlog signal is connected, so a
    // permanent relay would cost that work for every received line. The handle tests false once
    // disconnected, which lets a later receiver bring the relay back, and a second receiver does
    // not add a second relay.
    if (signal == vlogSignal() && !vlogRelay_) {
        vlogRelay_ = connect(link_, &StarsLink::vlog, this,
                             qOverload<const QString &, const QColor &>(&StarsClient::vlog));
    }
}

void StarsClient::disconnectNotify(const QMetaMethod &signal)
{
    // An invalid method: every receiver of some signals was dropped at once.
    if ((signal == vlogSignal() || !signal.isValid()) && vlogRelay_
        && !isSignalConnected(vlogSignal()))
        disconnect(vlogRelay_);
}

QMetaMethod StarsClient::vlogSignal()
{
    return QMetaMethod::fromSignal(qOverload<const QString &, const QColor &>(&StarsClient::vlog));
}

void StarsClient::setNodeName(const QString &name)
{
    // The strip writes a changed setting into its field, and the field's textChanged calls the
    // setter again. Returning on an equal value ends that circle.
    if (name == nodeName_)
        return;
    nodeName_ = name;
    link_->setNodeName(name);
    emit settingsChanged();
}

void StarsClient::setKeyFile(const QString &fileName)
{
    if (fileName == keyFile_)
        return;
    keyFile_ = fileName;
    link_->setKeyFile(fileName);
    emit settingsChanged();
}

void StarsClient::setHost(const QString &host)
{
    if (host == host_)
        return;
    // Not passed to the link: an open connection or a running retry cycle keeps the host it was
    // started with until connectToStars hands over a new one.
    host_ = host;
    emit settingsChanged();
}

void StarsClient::setPort(const QString &port)
{
    if (port == port_)
        return;
    port_ = port;
    emit settingsChanged();
}

quint16 StarsClient::portFromText(const QString &text)
{
    // Drops the problem that Settings::port reports beside the number, so a caller that needs a
    // usable port has to check for it separately, as endpointProblem does.
    return Settings::port(text).port;
}

void StarsClient::showState()
{
    // A retry cycle shows as trying to connect, with the button offering to stop it, until a
    // connection has delivered the challenge.
    int shown = ConnectStat::Disconnected;
    switch (link_->state()) {
    case StarsLink::State::LoggedIn:
    case StarsLink::State::Closing:
        shown = ConnectStat::Connected;
        break;
    case StarsLink::State::AwaitingAnswer:
    case StarsLink::State::LogInFailed:
        shown = ConnectStat::Connecting;
        break;
    case StarsLink::State::WaitingToRetry:
        shown = ConnectStat::Retrying;
        break;
    case StarsLink::State::Connecting:
    case StarsLink::State::AwaitingChallenge:
        shown = link_->isRetrying() ? ConnectStat::Retrying : ConnectStat::Disconnected;
        break;
    case StarsLink::State::Idle:
        shown = ConnectStat::Disconnected;
        break;
    }
    // Several link states share one shown state, so many link changes are no news here. In a first
    // attempt, Idle, Connecting and AwaitingChallenge all show Disconnected, and the first signal
    // comes with AwaitingAnswer.
    if (shown == shownState_)
        return;
    shownState_ = shown;
    emit shownStateChanged(shown);
}

QString StarsClient::endpointProblem() const
{
    // The host is checked first, so with both fields unusable only the missing host is reported.
    if (host_.isEmpty())
        return tr("No server host given: not connecting");
    const Settings::Port port = Settings::port(port_);
    if (!port.problem.isEmpty())
        return tr("Port \"%1\" is not a number from 1 to 65535: not connecting").arg(port_);
    return QString();
}

void StarsClient::connectToStars()
{
    // Only a request that starts a connection needs a usable server; the others end one.
    if (link_->state() == StarsLink::State::Idle) {
        // Blanks copied in with a host name are never part of it.
        setHost(host_.trimmed());
        const QString problem = endpointProblem();
        if (!problem.isEmpty()) {
            emit log(problem, red);
            return;
        }
    }
    // Reads host_ after the trimming above. A link that is logged in or waiting to retry ignores
    // both arguments, since the request only ends what it is doing.
    link_->userRequest(host_, portFromText(port_));
}

QString StarsClient::reasonText(SendResult result)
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

void StarsClient::setBusy(bool f)
{
    // Only a change is announced: going from false to true sends "_ChangedIsBusy 1", and setting
    // true again sends nothing. The flag changes even when the event could not be written, and
    // that event is not repeated at the next log-in.
    if (f != busy_)
        sendEvent(QString(), QStringLiteral("ChangedIsBusy %1").arg(f ? 1 : 0));
    busy_ = f;
}

void StarsClient::sendOk(const AMsg &aMsg)
{
    sendAns(aMsg, QStringLiteral("Ok:"));
}

void StarsClient::sendAns(const AMsg &aMsg, const QString &ans)
{
    // The reply goes out under the node and child the request was addressed to, back to its
    // sender. With the command "Hello" and the answer "Hi", the text is "@Hello Hi".
    const QString text = u'@' + aMsg.command + u' ' + ans;
    emit sendingAnsToStars(sendLine(aMsg.toNode, aMsg.toChild, aMsg.from, text));
}

void StarsClient::sendEvent(const QString &fromCh, const QString &event)
{
    emit sendingEventToStars(sendLine(nodeName_, fromCh, QStringLiteral("System"), u'_' + event));
}

void StarsClient::sendCmd(const QString &fromCh, const QString &to, const QString &cmd)
{
    sendCmdV(fromCh, to, cmd, QString());
}

void StarsClient::sendCmdV(const QString &fromCh, const QString &to, const QString &cmd,
                           const QString &val)
{
    // The result is dropped here; a caller that must know whether the line went out uses
    // sendCommand.
    sendCommand(fromCh, to, cmd, val);
}

StarsClient::SendResult StarsClient::sendCommand(const QString &fromCh, const QString &to,
                                                 const QString &cmd, const QString &val)
{
    // An empty value adds no trailing blank: "Move" stays "Move", while "Move" with "5" becomes
    // "Move 5".
    const QString text = val.isEmpty() ? cmd : cmd + u' ' + val;
    const QString line = composeLine(senderName(nodeName_, fromCh), to, text);
    // Written before the signal is emitted, so receivers see the real outcome and their work
    // cannot delay the line.
    const SendResult result = writeLine(line);
    emit sendingAskToStars(shown(line, result));
    return result;
}

QString StarsClient::sendLine(const QString &nodeName, const QString &fromCh, const QString &to,
                              const QString &text)
{
    const QString line = composeLine(senderName(nodeName, fromCh), to, text);
    return shown(line, writeLine(line));
}

StarsClient::SendResult StarsClient::writeLine(const QString &line)
{
    // Written means that the link took the line, not that it has left the program: it may wait for
    // releaseWrites or in the socket's buffer. If the connection then ends, unflushedLost tells of
    // it.
    const SendResult result = link_->send(encodeLine(line));
    if (result == SendResult::Written && logSendingMsg_)
        emit log(tr("---- Snd %1").arg(line), sendColor);
    return result;
}

QString StarsClient::shown(const QString &line, SendResult result)
{
    // A line that did not go out is never reported as sent.
    return result == SendResult::Written ? line
                                         : QStringLiteral("Stars is not ready (") + line + u')';
}

void StarsClient::registerBuiltInCommands()
{
    struct BuiltIn
    {
        int id;
        const char *name;
        const char *help;
        std::function<QString(const AMsg &)> answer;
    };
    // The answers read nodeName_ and busy_ when a request arrives, not when they are registered,
    // so a renamed node greets with its new name.
    const BuiltIn builtIns[] = {
        {0, "Hello", "Answer greeting message",
         [this](const AMsg &) {
             return QStringLiteral("Hello! I am %1. Nice to meet you!").arg(nodeName_);
         }},
        {1, "Help", "Show help message", [this](const AMsg &msg) { return answerHelp(msg); }},
        {2, "IsBusy", "Answer if Marlox is busy",
         [this](const AMsg &) { return busy_ ? QStringLiteral("1") : QStringLiteral("0"); }},
    };
    for (const BuiltIn &c : builtIns)
        commands_.add(c.id, QString::fromLatin1(c.name), QString::fromLatin1(c.help), c.answer);
}

void StarsClient::handleMsg(const QString &line)
{
    AMsg msg;
    // A line that does not parse is dropped without a signal or a log entry.
    if (!msg.parse(line))
        return;
    // Only a request is answered: a reply or an event with a command's name is another node's
    // news (answering a reply "@Hello" would start two greeters answering each other for ever).
    const CommandEntry *command = msg.kind == AMsg::Ask ? commands_.find(msg.command) : nullptr;
    if (command && command->answer) {
        // A request answered here does not reach anyAsk. An entry registered with an empty answer
        // function fails the test above, so its requests are emitted like unknown ones.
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

void StarsClient::addCommand(const QString &name, const QString &help,
                             std::function<QString(const AMsg &)> answer)
{
    // The id comes from the registry, because the built-in commands have already taken 0 to 2.
    commands_.add(commands_.nextFreeId(), name, help, std::move(answer));
}

void StarsClient::removeCommand(const QString &name)
{
    commands_.remove(name);
}

QString StarsClient::answerHelp(const AMsg &aMsg) const
{
    // A bare Help lists the commands; otherwise only the first parameter is looked up. handleMsg
    // sends the result through sendAns, so asking about an unknown "Foo" is answered with "@Help
    // Er: Command [Foo] not found."
    if (aMsg.params.isEmpty())
        return QStringLiteral("Commands : ") + commands_.commandList();
    if (commands_.idOf(aMsg.firstParam) == CommandRegistry::NotFound)
        return QStringLiteral("Er: Command [%1] not found.").arg(aMsg.firstParam);
    return QStringLiteral(": ") + commands_.helpOf(aMsg.firstParam);
}
