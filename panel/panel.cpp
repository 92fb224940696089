#include "panel.h"

#include "app/configstore.h"
#include "stars/amsg.h"
#include "stars/starsclient.h"

#include <QGuiApplication>

namespace {

const char *const lockCommands[] = {"Lock", "Unlock", "IsLocked"};

} // namespace

Panel::Panel(const ConfigStore &store, StarsClient &client, QObject *parent)
    : QObject(parent)
    , client_(client)
    , dispatcher_(assigns_, actionSets_, remoteLock_)
    , session_([this] { return client_.isConnected(); })
{
    loadTables(store);
    setUpDispatch();
    setUpMotion();
    setUpRemoteLock(store);
    setUpReadings();
    setUpSession();
}

Panel::~Panel()
{
    // The client is still there: moving motors stop before its connection closes.
    close();
    // A panel built after this one answers them with its own lock.
    if (remoteLock_.isEnabled()) {
        for (const char *name : lockCommands)
            client_.removeCommand(QString::fromLatin1(name));
    }
}

void Panel::loadTables(const ConfigStore &store)
{
    // Jogs name buttons and controllers, and sets name jogs: those tables come first.
    actions_.load(store);
    buttons_.load(store);
    controllers_.load(store);
    jogs_.load(store, actions_, buttons_, controllers_);
    drives_.load(store, actions_, buttons_, controllers_);
    actionSets_.load(store, actions_, &jogs_, &drives_);
    assigns_.load(store, actions_);
    watches_.load(store);
}

void Panel::setUpDispatch()
{
    dispatcher_.setSender([this](const QString &node, const QString &text) {
        const StarsClient::SendResult sent = client_.sendCommand(QString(), node, text);
        if (sent == StarsClient::SendResult::Written)
            replyLog_.sent(node, text);
        return StarsClient::reasonText(sent);
    });
    connect(&client_, &StarsClient::anyAns, &replyLog_, &ReplyLog::takeReply);
    connect(&replyLog_, &ReplyLog::log, this, &Panel::log);
    connect(&dispatcher_, &Dispatcher::log, this, &Panel::log);
    connect(&dispatcher_, &Dispatcher::setsChanged, this, &Panel::setsChanged);
    jogEngine_.setup(jogs_.entries(),
                     [this](const QString &node, const QString &text, JogEngine::LineKind kind) {
                         return dispatcher_.sendToNode(node, text,
                                                       kind == JogEngine::LineKind::Stop);
                     });
    driveEngine_.setup(
        drives_.entries(),
        [this](const QString &node, const QString &text, DriveEngine::LineKind kind) {
            return dispatcher_.sendToNode(node, text, kind == DriveEngine::LineKind::Stop);
        });
    dispatcher_.setEngines(engines());
}

QList<MotionEngine *> Panel::engines()
{
    return {&jogEngine_, &driveEngine_};
}

bool Panel::movesAnything() const
{
    return !jogs_.entries().empty() || !drives_.isEmpty();
}

void Panel::setUpMotion()
{
    for (MotionEngine *engine : engines()) {
        connect(engine, &MotionEngine::log, this, &Panel::log);
        // The nodes' answers to the motions' lines, their events, and the server's word that a
        // node is down.
        connect(&client_, &StarsClient::anyAns, engine, &MotionEngine::takeMessage);
        connect(&client_, &StarsClient::anyEvent, engine, &MotionEngine::takeMessage);
        // The user disconnects: moving motors stop while the connection still takes lines. A
        // stop lost with the connection is owed to the next log-in.
        connect(&client_, &StarsClient::aboutToClose, engine, &MotionEngine::haltAll);
        connect(&client_, &StarsClient::flushed, engine, &MotionEngine::flushed);
        connect(&client_, &StarsClient::unflushedLost, engine, &MotionEngine::unflushedLost);
        // The session ends: the session manager may end the program without a close.
#ifndef QT_NO_SESSIONMANAGER
        if (qGuiApp)
            connect(qGuiApp, &QGuiApplication::commitDataRequest, engine, &MotionEngine::haltAll);
#endif
        if (qApp)
            connect(qApp, &QCoreApplication::aboutToQuit, engine, &MotionEngine::stopAll);
    }
}

void Panel::setUpRemoteLock(const ConfigStore &store)
{
    remoteLock_.setAllowedNodes(RemoteLock::allowedNodes(store));
    if (!remoteLock_.isEnabled())
        return;
    connect(&remoteLock_, &RemoteLock::log, this, &Panel::log);
    // Moving motors stop at once; a stick left out moves them again only when it moves after
    // the unlock.
    connect(&remoteLock_, &RemoteLock::lockedChanged, this, [this](bool locked) {
        if (!locked)
            return;
        for (MotionEngine *engine : engines())
            engine->haltAll();
    });
    client_.addCommand(
        QStringLiteral("Lock"),
        QStringLiteral("Lock the panel: no command and no jog value goes out until "
                       "Unlock (reason after the command)"),
        [this](const AMsg &msg) { return remoteLock_.lock(msg.fromNode, msg.paramText); });
    client_.addCommand(QStringLiteral("Unlock"), QStringLiteral("Unlock the panel"),
                       [this](const AMsg &msg) { return remoteLock_.unlock(msg.fromNode); });
    client_.addCommand(QStringLiteral("IsLocked"),
                       QStringLiteral("Answer 1 if the panel is locked"), [this](const AMsg &) {
                           return remoteLock_.isLocked() ? QStringLiteral("1")
                                                         : QStringLiteral("0");
                       });
}

void Panel::setUpReadings()
{
    watcher_.setup(watches_, [this](const QString &node, const QString &text) {
        return client_.sendCommand(QString(), node, text) == StarsClient::SendResult::Written;
    });
    connect(&client_, &StarsClient::anyEvent, &watcher_, &Watcher::takeEvent);
    connect(&client_, &StarsClient::anyAns, &watcher_, &Watcher::takeAnswer);
    connect(&watcher_, &Watcher::log, this, &Panel::log);

    QStringList watched;
    for (const Watch &w : watches_.entries())
        watched.append(w.node);
    // The motors' nodes are followed here; the readings ask for their own.
    QStringList moved;
    for (const MotionEngine *engine : engines())
        moved += engine->nodes();
    nodeFollower_.setup(watched + moved, watched, [this](const QString &node, const QString &text) {
        return client_.sendCommand(QString(), node, text) == StarsClient::SendResult::Written;
    });
    connect(&client_, &StarsClient::anyEvent, &nodeFollower_, &NodeFollower::takeEvent);
    connect(&client_, &StarsClient::anyAns, &nodeFollower_, &NodeFollower::takeAnswer);
    // A stop the server bounced at the log-in goes again once the server follows its node: the
    // node may have come back in between, and then no word of its return comes.
    connect(&nodeFollower_, &NodeFollower::nodeFollowed, this, [this](const QString &node) {
        for (MotionEngine *engine : engines())
            engine->nodeReturned(node);
    });
    connect(&nodeFollower_, &NodeFollower::log, this, &Panel::log);
    connect(&nodeFollower_, &NodeFollower::nodeLeft, this, &Panel::nodeLeft);
    connect(&nodeFollower_, &NodeFollower::nodeReturned, this, &Panel::nodeReturned);
}

void Panel::nodeLeft(const QString &node)
{
    watcher_.nodeLeft(node);
    // Every engine is told: each marks the stops of its own moving motors as owed.
    bool moving = false;
    for (MotionEngine *engine : engines())
        moving = engine->nodeLeft(node) || moving;
    if (moving) {
        emit log(tr("%1 left the server while moving: its stop goes out when it is back").arg(node),
                 QColor(255, 0, 0));
    } else {
        emit log(tr("%1 left the server").arg(node));
    }
}

void Panel::nodeReturned(const QString &node)
{
    emit log(tr("%1 is back on the server").arg(node));
    // The stops it is owed first, then the readings' queries.
    for (MotionEngine *engine : engines())
        engine->nodeReturned(node);
    watcher_.nodeReturned(node);
}

void Panel::setUpSession()
{
    // The owed stops are the first lines of a log-in; the readings' requests and queries come
    // after them, and only if those stops left the connection standing.
    for (MotionEngine *engine : engines())
        session_.addPart([engine] { engine->loggedIn(); }, [] {});
    session_.addPart([this] { watcher_.loggedIn(); }, [this] { watcher_.loggedOut(); });
    session_.addPart([this] { nodeFollower_.loggedIn(); }, [] {});
    connect(&client_, &StarsClient::starsIsReady, &session_, &Session::linkLoggedIn);
    connect(&client_, &StarsClient::starsIsNotReady, &session_, &Session::linkEnded);
}

void Panel::padChanged(const PadReading &pad, const QString &elementId, double value)
{
    dispatcher_.padChanged(pad, elementId, value);
}

void Panel::padRemoved(const std::function<bool(quint32)> &connected)
{
    for (MotionEngine *engine : engines())
        engine->padRemoved(connected);
}

void Panel::close()
{
    for (MotionEngine *engine : engines())
        engine->stopAll();
}
