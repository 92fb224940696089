#include "body.h"

#include "app/configstore.h"
#include "app/itemwalker.h"
#include "app/settings.h"
#include "input/pad.h"
#include "lock/lockbanner.h"
#include "mapping/configcheck.h"
#include "mapping/mappingdebug.h"
#include "mapping/scrollareaaccessible.h"
#include "motion/padview.h"
#include "motion/stopallbutton.h"
#include "readings/readingspanel.h"
#include "stars/stars.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QtMath>

namespace {

void showWindow(TableWindow &window)
{
    window.show();
    window.raise();
}

// The log panel, where every failure is said, keeps this many whole lines in view however many
// controllers are connected; their panels scroll in what the splitter leaves above it.
constexpr int logLinesShown = 6;

void keepLogInView(QSplitter &splitter, LogArea &logArea)
{
    const QPlainTextEdit *display = logArea.LogDisp;
    // Below the last line, the empty one where the next line goes takes a row of its own.
    logArea.scrollArea->setMinimumHeight((logLinesShown + 1) * display->fontMetrics().lineSpacing()
                                         + 2 * qCeil(display->document()->documentMargin())
                                         + 2 * display->frameWidth());
    // The log starts at that height; the controllers' area, the only one that stretches, takes
    // the rest, as far as its panels need it.
    splitter.setSizes({1, logArea.minimumSizeHint().height()});
}

// Puts `widget` into `layout` right below `above`, moving what is below it down a row.
void insertBelow(QLayout *layout, QWidget *above, QWidget *widget)
{
    if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        box->insertWidget(box->indexOf(above) + 1, widget);
        return;
    }
    auto *grid = qobject_cast<QGridLayout *>(layout);
    if (!grid)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(above), &row, &column, &rowSpan, &columnSpan);
    struct Place
    {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Place> below;
    for (int i = grid->count() - 1; i >= 0; --i) {
        Place place {nullptr, 0, 0, 0, 0};
        grid->getItemPosition(i, &place.row, &place.column, &place.rowSpan, &place.columnSpan);
        if (place.row > row) {
            place.item = grid->takeAt(i);
            below.append(place);
        }
    }
    for (const Place &place : std::as_const(below))
        grid->addItem(place.item, place.row + 1, place.column, place.rowSpan, place.columnSpan);
    grid->addWidget(widget, row + rowSpan, column, 1, columnSpan);
}

} // namespace

Body::Body(QWidget *parent)
    : Body(ConfigStore::global(), parent)
{
}

Body::Body(const ConfigStore &store, QWidget *parent)
    : QFrame(parent)
    , dispatcher(assigns, actionSets, remoteLock)
    , session([this] { return stars->isConnected(); })
{
    // Before the form's widgets exist, so that a screen reader never gets Qt's own interface for
    // the log panel's scroll area.
    ScrollAreaAccessible::install();
    setupUi(this);
    logA_->LogFileFrame->hide();
    logA_->Verbose->hide();
    logA_->KeepAtEnd->show();
    setUpNoPadsLine();
    keepLogInView(*padsSplitter_, *logA_);
    fitPadsArea();
    connect(this, &Body::log, logA_, qOverload<const QString &, const QColor &>(&LogArea::log));
    // Before the first line: the file gets the whole session.
    keepLogFile(store);
    connectTableButtons();

    loadTables(store);
    reportFindings(store);
    setUpStars(store);
    setUpDispatch();
    setUpMotion();
    setUpRemoteLock(store);
    setUpPadFeedback(store);
    setUpReadings();
    setUpSession();
    setUpStopAll();
    setUpPump(store);

    stars->connectToStars();
    sdl3c.start();
}

void Body::keepLogFile(const ConfigStore &store)
{
    const QString pattern = store.value(QStringLiteral("LOG_FILE"));
    if (!pattern.isEmpty())
        emit log(tr("Log kept in %1").arg(logA_->keepFile(pattern)));
}

void Body::setUpNoPadsLine()
{
    noPadsL_ = new QLabel(padsWidget_);
    noPadsL_->setObjectName(QStringLiteral("noPadsL_"));
    noPadsL_->setText(tr("No controller connected: plug one in (USB or Bluetooth)."));
    noPadsL_->setAccessibleName(tr("No controller connected"));
    noPadsL_->setAccessibleDescription(
        tr("Plug a game controller in by USB, or pair it over Bluetooth: its panel then shows "
           "here, headed by the id that the CONTROLLER lines give it."));
    noPadsL_->setToolTip(noPadsL_->accessibleDescription());
    noPadsL_->setMargin(noPadsL_->fontMetrics().height() / 2);
    padsColumn->insertWidget(0, noPadsL_);
}

void Body::showPadsState()
{
    noPadsL_->setVisible(sdl3c.pads().count() == 0);
    fitPadsArea();
}

void Body::connectTableButtons()
{
    connect(ShowActions, &QPushButton::clicked, this, [this] { showWindow(actions.window()); });
    connect(ShowActionSets, &QPushButton::clicked, this,
            [this] { showWindow(actionSets.window()); });
    connect(ShowControllers, &QPushButton::clicked, this,
            [this] { showWindow(controllers.window()); });
    connect(ShowAButtons, &QPushButton::clicked, this, [this] { showWindow(buttons.window()); });
    connect(ShowAssigns, &QPushButton::clicked, this, [this] { showWindow(assigns.window()); });
    connect(ShowJogs, &QPushButton::clicked, this, [this] { showWindow(jogs.window()); });
    connect(ShowDrives, &QPushButton::clicked, this, [this] { showWindow(drives.window()); });
}

void Body::loadTables(const ConfigStore &store)
{
    // Jogs name buttons and controllers, and sets name jogs: those tables come first.
    actions.load(store);
    buttons.load(store);
    controllers.load(store);
    jogs.load(store, actions, buttons, controllers);
    drives.load(store, actions, buttons, controllers);
    stopAllLines.load(store);
    actionSets.load(store, actions, &jogs, &drives);
    assigns.load(store, actions);
    watches.load(store);
    // Only a configuration with drives has a list of them to show.
    ShowDrives->setVisible(!drives.isEmpty());
    showSetStatus();
}

void Body::reportFindings(const ConfigStore &store)
{
    // A mistake in the configuration otherwise only shows as a button that does nothing: name
    // each one, with its file and line, where the user looks.
    const QStringList findings = ConfigCheck(store).findings();
    if (findings.isEmpty())
        return;
    const QColor orange(204, 102, 0);
    const QString file
        = store.fileName().isEmpty() ? QStringLiteral("configuration") : store.fileName();
    // In one go: a file name holding "%1" is printed as it is.
    emit log(
        QStringLiteral("%1: %2 %3")
            .arg(file, QString::number(findings.size()),
                 findings.size() == 1 ? QStringLiteral("problem") : QStringLiteral("problems")),
        orange);
    // The panel shows the first ones only: thousands of lines would hold up the start.
    constexpr qsizetype shown = 100;
    for (qsizetype i = 0; i < findings.size(); ++i) {
        qCDebug(lcMapping).noquote() << findings.at(i);
        if (i < shown)
            emit log(findings.at(i), orange);
    }
    if (findings.size() > shown) {
        emit log(QStringLiteral("%1 more problems; Vexlor -check lists them all")
                     .arg(findings.size() - shown),
                 orange);
    }
}

void Body::setUpStars(const ConfigStore &store)
{
    stars = stars_->client();
    stars->setNodeName(store.value(QStringLiteral("Name_On_STARS"), QStringLiteral("Vexlor")));
    stars->setKeyFile(store.value(QStringLiteral("Key_File_Name"), QStringLiteral("Vexlor.key")));
    stars->setHost(store.value(QStringLiteral("STARS_Server"), QStringLiteral("localhost")));
    stars->setPort(store.value(QStringLiteral("STARS_Port"), QStringLiteral("6057")));
    // A value that is not a number of seconds is one of the findings above.
    stars->setReconnectInterval(
        Settings::reconnect(store.value(QStringLiteral("STARS_Reconnect"), QStringLiteral("0")))
            .seconds
        * 1000);
    // The client's own lines (key file problems, the log-in) tell the user why a log-in failed.
    connect(stars, qOverload<const QString &, const QColor &>(&StarsClient::log), this, &Body::log);
}

void Body::setUpDispatch()
{
    dispatcher.setSender([this](const QString &node, const QString &text) {
        const StarsClient::SendResult sent = stars->sendCommand(QString(), node, text);
        if (sent == StarsClient::SendResult::Written)
            replyLog.sent(node, text);
        return StarsClient::reasonText(sent);
    });
    connect(stars, &StarsClient::anyAns, &replyLog, &ReplyLog::takeReply);
    connect(&replyLog, &ReplyLog::log, this, &Body::log);
    connect(&dispatcher, &Dispatcher::log, this, &Body::log);
    connect(&dispatcher, &Dispatcher::setsChanged, this, &Body::showSetStatus);
    jogEngine.setup(jogs.entries(),
                    [this](const QString &node, const QString &text, JogEngine::LineKind kind) {
                        return dispatcher.sendToNode(node, text, kind == JogEngine::LineKind::Stop);
                    });
    driveEngine.setup(drives.entries(),
                      [this](const QString &node, const QString &text, DriveEngine::LineKind kind) {
                          return dispatcher.sendToNode(node, text,
                                                       kind == DriveEngine::LineKind::Stop);
                      });
    stopAllEngine.setup(stopAllLines.entries(), [this](const QString &node, const QString &text) {
        return dispatcher.sendToNode(node, text, true);
    });
    for (MotionEngine *engine : engines())
        engine->setGroups(groups);
    dispatcher.setEngines(engines());
}

QList<MotionEngine *> Body::engines()
{
    return {&jogEngine, &driveEngine, &stopAllEngine};
}

void Body::setUpMotion()
{
    for (MotionEngine *engine : engines()) {
        connect(engine, &MotionEngine::log, this, &Body::log);
        // The nodes' answers to the motions' lines, their events, and the server's word that a
        // node is down.
        connect(stars, &StarsClient::anyAns, engine, &MotionEngine::takeMessage);
        connect(stars, &StarsClient::anyEvent, engine, &MotionEngine::takeMessage);
        // The user disconnects: moving motors stop while the connection still takes lines. A
        // stop lost with the connection is owed to the next log-in.
        connect(stars, &StarsClient::aboutToClose, engine, &MotionEngine::haltAll);
        connect(stars, &StarsClient::flushed, engine, &MotionEngine::flushed);
        connect(stars, &StarsClient::unflushedLost, engine, &MotionEngine::unflushedLost);
        // The session ends: the session manager may end the program without a close.
#ifndef QT_NO_SESSIONMANAGER
        connect(qGuiApp, &QGuiApplication::commitDataRequest, engine, &MotionEngine::haltAll);
#endif
        connect(qGuiApp, &QGuiApplication::aboutToQuit, engine, &MotionEngine::stopAll);
    }
}

void Body::setUpReadings()
{
    watcher.setup(watches, [this](const QString &node, const QString &text) {
        return stars->sendCommand(QString(), node, text) == StarsClient::SendResult::Written;
    });
    connect(stars, &StarsClient::anyEvent, &watcher, &Watcher::takeEvent);
    connect(stars, &StarsClient::anyAns, &watcher, &Watcher::takeAnswer);
    connect(&watcher, &Watcher::log, this, &Body::log);
    if (!watches.isEmpty())
        insertBelow(layout(), frame, new ReadingsPanel(watcher, this));
    // The drives' soft limits read the motors' positions from the readings.
    driveEngine.setPositions([this](const QString &id) { return watcher.position(id); });
    connect(&watcher, &Watcher::readingChanged, &driveEngine,
            [this](int w) { driveEngine.positionChanged(watcher.watch(w).id); });

    QStringList watched;
    for (const Watch &w : watches.entries())
        watched.append(w.node);
    // The motors' nodes are followed here; the readings ask for their own.
    QStringList moved;
    for (const MotionEngine *engine : engines())
        moved += engine->nodes();
    nodeFollower.setup(watched + moved, watched, [this](const QString &node, const QString &text) {
        return stars->sendCommand(QString(), node, text) == StarsClient::SendResult::Written;
    });
    connect(stars, &StarsClient::anyEvent, &nodeFollower, &NodeFollower::takeEvent);
    connect(stars, &StarsClient::anyAns, &nodeFollower, &NodeFollower::takeAnswer);
    // A stop the server bounced at the log-in goes again once the server follows its node: the
    // node may have come back in between, and then no word of its return comes.
    connect(&nodeFollower, &NodeFollower::nodeFollowed, this, [this](const QString &node) {
        for (MotionEngine *engine : engines())
            engine->nodeReturned(node);
    });
    connect(&nodeFollower, &NodeFollower::log, this, &Body::log);
    connect(&nodeFollower, &NodeFollower::nodeLeft, this, &Body::nodeLeft);
    connect(&nodeFollower, &NodeFollower::nodeReturned, this, &Body::nodeReturned);
}

void Body::nodeLeft(const QString &node)
{
    watcher.nodeLeft(node);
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

void Body::nodeReturned(const QString &node)
{
    emit log(tr("%1 is back on the server").arg(node));
    // The stops it is owed first, then the readings' queries.
    for (MotionEngine *engine : engines())
        engine->nodeReturned(node);
    watcher.nodeReturned(node);
}

void Body::setUpSession()
{
    // The owed stops are the first lines of a log-in; the readings' requests and queries come
    // after them, and only if those stops left the connection standing.
    for (MotionEngine *engine : engines())
        session.addPart([engine] { engine->loggedIn(); }, [] {});
    session.addPart([this] { watcher.loggedIn(); }, [this] { watcher.loggedOut(); });
    session.addPart([this] { nodeFollower.loggedIn(); }, [] {});
    connect(stars, &StarsClient::starsIsReady, &session, &Session::linkLoggedIn);
    connect(stars, &StarsClient::starsIsNotReady, &session, &Session::linkEnded);
}

bool Body::movesAnything() const
{
    return !jogs.entries().empty() || !drives.isEmpty() || !stopAllLines.entries().empty();
}

void Body::setUpStopAll()
{
    if (!movesAnything())
        return;
    auto *button = new StopAllButton(frame);
    // After the table buttons and the free space: at the strip's end, away from them.
    gridLayout_3->addWidget(button, 0, gridLayout_3->columnCount());
    setTabOrder(ShowJogs, button);
    connect(button, &StopAllButton::stopRequested, this, [this] {
        emit log(tr("Stop all pressed in the window"));
        dispatcher.stopAll();
    });
}

void Body::setUpPump(const ConfigStore &store)
{
    sdl3c.setCatalogues(controllers, buttons);
    sdl3c.setPollInterval(SDL3c::pollIntervalOf(store.value(QStringLiteral("Poll_Interval")))
                              .value_or(SDL3c::defaultPollInterval));
    connect(&sdl3c, qOverload<const QString &, const QColor &>(&SDL3c::log), this, &Body::log);
    connect(&sdl3c, &SDL3c::quitSignalReceived, this, &Body::finishing);
    connect(&sdl3c, &SDL3c::padConnected, this, &Body::padConnected);
    connect(&sdl3c, &SDL3c::statChanged, this, &Body::padStatChanged);
    // The commands of one poll's changes leave in one write when the poll's events are handled.
    sdl3c.setBurstHandlers([this] { stars->holdWrites(); }, [this] { stars->releaseWrites(); });
    connect(&sdl3c, &SDL3c::padDisconnected, this, &Body::showPadsState);
    connect(&sdl3c, &SDL3c::padDisconnected, this, [this] {
        const auto connected = [this](quint32 id) { return sdl3c.pads().find(id) != nullptr; };
        for (MotionEngine *engine : engines())
            engine->padRemoved(connected);
    });
}

Body::~Body()
{
    // The client panel is still there: moving motors stop before its connection closes.
    for (MotionEngine *engine : engines())
        engine->stopAll();
}

void Body::closeEvent(QCloseEvent *event)
{
    for (MotionEngine *engine : engines())
        engine->stopAll();
    emit finishing();
    QFrame::closeEvent(event);
}

void Body::padConnected(QFrame *f)
{
    // A row past every row used so far, so a new panel never covers one that is still shown.
    padsLayout_->addWidget(f, padsLayout_->rowCount(), 0);
    showPadsState();
    // Queued: a panel takes its size when it is shown, and leaves the layout only after it has
    // said it is being destroyed.
    QMetaObject::invokeMethod(this, &Body::fitPadsArea, Qt::QueuedConnection);
    connect(f, &QObject::destroyed, this, &Body::fitPadsArea, Qt::QueuedConnection);
}

void Body::fitPadsArea()
{
    // The controllers' area grows no taller than its panels: the room they leave goes to the log.
    padsColumn->invalidate();
    padsArea_->setMaximumHeight(padsWidget_->sizeHint().height() + 2 * padsArea_->frameWidth());
}

void Body::padStatChanged(Pad *p)
{
    if (!p)
        return;
    const ButtonEntry *changed = p->lastChangedElem();
    if (!changed)
        return;
    dispatcher.padChanged(PadView(*p), changed->id, p->lastChangedValue());
}

void Body::execInternalCmd(const QString &cmd, const QString &prm)
{
    dispatcher.execInternalCmd(cmd, prm);
}

void Body::setUpRemoteLock(const ConfigStore &store)
{
    remoteLock.setAllowedNodes(RemoteLock::allowedNodes(store));
    if (!remoteLock.isEnabled())
        return;
    connect(&remoteLock, &RemoteLock::log, this, &Body::log);
    connect(&remoteLock, &RemoteLock::lockedChanged, this, &Body::lockChanged);
    stars->addCommand(
        QStringLiteral("Lock"),
        QStringLiteral("Lock the panel: no command and no jog value goes out until "
                       "Unlock (reason after the command)"),
        [this](const AMsg &msg) { return remoteLock.lock(msg.fromNode, msg.paramText); });
    stars->addCommand(QStringLiteral("Unlock"), QStringLiteral("Unlock the panel"),
                      [this](const AMsg &msg) { return remoteLock.unlock(msg.fromNode); });
    stars->addCommand(QStringLiteral("IsLocked"), QStringLiteral("Answer 1 if the panel is locked"),
                      [this](const AMsg &) {
                          return remoteLock.isLocked() ? QStringLiteral("1") : QStringLiteral("0");
                      });
    lockBanner_ = new LockBanner(this);
    connect(lockBanner_, &LockBanner::unlockClicked, &remoteLock, &RemoteLock::unlockHere);
    insertBelow(layout(), frame, lockBanner_);
}

void Body::setUpPadFeedback(const ConfigStore &store)
{
    powerWatch.setEnabled(
        PowerWatch::switchOf(store.value(QStringLiteral("PAD_POWER"))).value_or(false));
    connect(&powerWatch, &PowerWatch::log, this, &Body::log);
    padFeedback.setEnabled(
        PadFeedback::switchOf(store.value(QStringLiteral("PAD_FEEDBACK"))).value_or(false));
    if (!padFeedback.isEnabled())
        return;
    connect(stars, &StarsClient::shownStateChanged, &padFeedback, [this](int state) {
        switch (state) {
        case ConnectStat::Connected:
            padFeedback.setConnection(PadFeedback::Connection::LoggedIn);
            break;
        case ConnectStat::Connecting:
        case ConnectStat::Retrying:
            padFeedback.setConnection(PadFeedback::Connection::Retrying);
            break;
        default:
            padFeedback.setConnection(PadFeedback::Connection::Disconnected);
            break;
        }
    });
    connect(&remoteLock, &RemoteLock::lockedChanged, &padFeedback, &PadFeedback::setLocked);
    connect(&sdl3c, &SDL3c::padConnected, &padFeedback, &PadFeedback::padsChanged);
    connect(&dispatcher, &Dispatcher::pressNotSent, &padFeedback, &PadFeedback::notSent);
    connect(&dispatcher, &Dispatcher::pressHeldByLock, &padFeedback, &PadFeedback::heldByLock);
    connect(&dispatcher, &Dispatcher::pressSent, &padFeedback, &PadFeedback::sentBy);
    connect(&replyLog, &ReplyLog::refused, &padFeedback,
            [this](const QString &node, const QString &command) {
                padFeedback.commandRefused(node, command);
            });
}

void Body::lockChanged(bool locked)
{
    // Moving motors stop at once; a stick left out moves them again only when it moves after
    // the unlock.
    if (locked) {
        for (MotionEngine *engine : engines())
            engine->haltAll();
        lockBanner_->showLock(remoteLock.holder(), remoteLock.reason());
    }
    lockBanner_->setVisible(locked);
}

void Body::showSetStatus()
{
    controlFrame_->setVisible(!actionSets.entries().empty());
    setStrip_->showSets(actionSets.entries());
}
