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
#include "panel/panel.h"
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

    setUpStars(store);
    panel_ = std::make_unique<::Panel>(store, *stars);
    connect(panel_.get(), &::Panel::log, this, &Body::log);
    connect(panel_.get(), &::Panel::setsChanged, this, &Body::showSetStatus);
    showTables();
    reportFindings(store);
    setUpRemoteLock();
    setUpPadFeedback(store);
    setUpReadings();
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
    connect(ShowActions, &QPushButton::clicked, this,
            [this] { showWindow(panel_->actions().window()); });
    connect(ShowActionSets, &QPushButton::clicked, this,
            [this] { showWindow(panel_->actionSets().window()); });
    connect(ShowControllers, &QPushButton::clicked, this,
            [this] { showWindow(panel_->controllers().window()); });
    connect(ShowAButtons, &QPushButton::clicked, this,
            [this] { showWindow(panel_->buttons().window()); });
    connect(ShowAssigns, &QPushButton::clicked, this,
            [this] { showWindow(panel_->assigns().window()); });
    connect(ShowJogs, &QPushButton::clicked, this, [this] { showWindow(panel_->jogs().window()); });
    connect(ShowDrives, &QPushButton::clicked, this,
            [this] { showWindow(panel_->drives().window()); });
}

void Body::showTables()
{
    // Only a configuration with drives has a list of them to show.
    ShowDrives->setVisible(!panel_->drives().isEmpty());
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

void Body::setUpReadings()
{
    if (!panel_->watches().isEmpty())
        insertBelow(layout(), frame, new ReadingsPanel(panel_->watcher(), this));
}

void Body::setUpStopAll()
{
    if (!panel_->movesAnything())
        return;
    auto *button = new StopAllButton(frame);
    // After the table buttons and the free space: at the strip's end, away from them.
    gridLayout_3->addWidget(button, 0, gridLayout_3->columnCount());
    setTabOrder(ShowJogs, button);
    connect(button, &StopAllButton::stopRequested, this, [this] {
        emit log(tr("Stop all pressed in the window"));
        panel_->dispatcher().stopAll();
    });
}

void Body::setUpPump(const ConfigStore &store)
{
    sdl3c.setCatalogues(panel_->controllers(), panel_->buttons());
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
        panel_->padRemoved([this](quint32 id) { return sdl3c.pads().find(id) != nullptr; });
    });
}

Body::~Body()
{
    // The client strip is still there: moving motors stop before its connection closes.
    panel_->close();
}

void Body::closeEvent(QCloseEvent *event)
{
    panel_->close();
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
    panel_->padChanged(PadView(*p), changed->id, p->lastChangedValue());
}

void Body::setUpRemoteLock()
{
    RemoteLock &lock = panel_->remoteLock();
    if (!lock.isEnabled())
        return;
    connect(&lock, &RemoteLock::lockedChanged, this, &Body::lockChanged);
    lockBanner_ = new LockBanner(this);
    connect(lockBanner_, &LockBanner::unlockClicked, &lock, &RemoteLock::unlockHere);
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
    connect(&panel_->remoteLock(), &RemoteLock::lockedChanged, &padFeedback,
            &PadFeedback::setLocked);
    connect(&sdl3c, &SDL3c::padConnected, &padFeedback, &PadFeedback::padsChanged);
    const Dispatcher &dispatcher = panel_->dispatcher();
    connect(&dispatcher, &Dispatcher::pressNotSent, &padFeedback, &PadFeedback::notSent);
    connect(&dispatcher, &Dispatcher::pressHeldByLock, &padFeedback, &PadFeedback::heldByLock);
    connect(&dispatcher, &Dispatcher::pressSent, &padFeedback, &PadFeedback::sentBy);
    connect(&panel_->replyLog(), &ReplyLog::refused, &padFeedback,
            [this](const QString &node, const QString &command) {
                padFeedback.commandRefused(node, command);
            });
}

void Body::lockChanged(bool locked)
{
    // The panel stops what moves.
    if (locked)
        lockBanner_->showLock(panel_->remoteLock().holder(), panel_->remoteLock().reason());
    lockBanner_->setVisible(locked);
}

void Body::showSetStatus()
{
    controlFrame_->setVisible(!panel_->actionSets().entries().empty());
    setStrip_->showSets(panel_->actionSets().entries());
}
