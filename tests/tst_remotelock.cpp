// The lock that scan software sets (REMOTE_LOCK) and the stop-all command (--StopAll), on the
// real main window with a virtual controller and a STARS-like server on the loopback address.
#include "app/configstore.h"
#include "lock/lockbanner.h"
#include "log/logarea.h"
#include "mapping/configcheck.h"
#include "stars/stars.h"
#include "tests/bodyfixture.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

constexpr int leftX = 0;
constexpr int buttonA = 0;
constexpr int buttonY = 3;

// Two jogs and three actions: B_Y sends a command, B_A stops every jog, B_X switches the set.
const QByteArray base = "CONTROLLER C1 \"*\" \"*\"\n"
                        "BUTTON A_LX leftx \"Left X\"\n"
                        "BUTTON B_Y y Y\n"
                        "BUTTON B_A a A\n"
                        "BUTTON B_X x X\n"
                        "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000\n"
                        "JOG J2 \"Z jog\" C1 A_LY Stage2Z \"MoveAt {value}\" Halt max=10\n"
                        "BUTTON A_LY lefty \"Left Y\"\n"
                        "ACTION Mark \"Mark\" Marker Here\n"
                        "ACTION Est \"Stop all\" --StopAll\n"
                        "ACTION Off \"Off\" --Deactive Extra\n"
                        "ACTION Spare \"Spare\" Marker Spare\n"
                        "SET Extra Spare\n"
                        "DEFAULT_SET Extra\n"
                        "ASSIGN mark C1 B_Y 0 1 Mark\n"
                        "ASSIGN est C1 B_A 0 1 Est\n"
                        "ASSIGN off C1 B_X 0 1 Off\n";

const QByteArray lockLines = "REMOTE_LOCK Scan1 Scan2\n";

qint16 raw(double v)
{
    return qint16(std::lround(v * 32767.0));
}

// The name a screen reader gives the widget.
QString spokenName(QWidget *widget)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

} // namespace

class tst_RemoteLock : public BodyFixture
{
    Q_OBJECT

public:
    tst_RemoteLock();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockRequests_data();
    void lockRequests();
    void withoutRemoteLockNothingChanges();
    void onlyRequestsLock_data();
    void onlyRequestsLock();
    void lockedPressesAreMarked();
    void lockStopsMovingJogs();
    void unlockHere();
    void lockedByAnotherNode_data();
    void lockedByAnotherNode();
    void longReasonIsCut();
    void focusComesBackAtTheUnlock_data();
    void focusComesBackAtTheUnlock();
    void lockSurvivesReconnect();
    void stopAll_data();
    void stopAll();
    void checkNamesBrokenLines_data();
    void checkNamesBrokenLines();

private:
    void startWith(const QByteArray &config);
    [[nodiscard]] std::unique_ptr<VirtualGamepad> plugIn();
    [[nodiscard]] bool moveStick(VirtualGamepad &pad, qint16 value) const;
    [[nodiscard]] bool press(VirtualGamepad &pad, int button, const QString &name, bool down) const;
    // Sends a request from `from` and waits for the program's reply to it.
    [[nodiscard]] QByteArray ask(const QByteArray &from, const QByteArray &text);
    [[nodiscard]] QList<QByteArray> received() const { return server_->nodeLines(); }
    [[nodiscard]] QStringList logs() const { return logMessages(*body_); }
    [[nodiscard]] LockBanner *banner() const { return body_->findChild<LockBanner *>(); }
};

tst_RemoteLock::tst_RemoteLock()
    : BodyFixture("k0\nk1\n")
{
}

void tst_RemoteLock::initTestCase()
{
    prepare();
}

void tst_RemoteLock::init()
{
    startServer();
}

void tst_RemoteLock::cleanup()
{
    stopWindowAndServer();
}

void tst_RemoteLock::startWith(const QByteArray &config)
{
    startBody(base + config);
    server_->clearReceived();
}

std::unique_ptr<VirtualGamepad> tst_RemoteLock::plugIn()
{
    auto pad = std::make_unique<VirtualGamepad>(QStringLiteral("Lock Pad"));
    if (!pad->isAttached()
        || !QTest::qWaitFor([&] { return panelValueLabel(*body_, 0, QStringLiteral("leftx")); },
                            5000))
        return nullptr;
    return pad;
}

bool tst_RemoteLock::moveStick(VirtualGamepad &pad, qint16 value) const
{
    if (!pad.setAxis(leftX, value))
        return false;
    return QTest::qWaitFor([&] {
        bool ok = false;
        const double shown
            = latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))).toDouble(&ok);
        return ok && std::abs(shown - value / 32767.0) < 1e-4;
    });
}

bool tst_RemoteLock::press(VirtualGamepad &pad, int button, const QString &name, bool down) const
{
    if (!pad.setButton(button, down))
        return false;
    const QString expected = down ? QStringLiteral("1") : QStringLiteral("0");
    return QTest::qWaitFor(
        [&] { return latestText(panelValueLabel(*body_, 0, name)) == expected; });
}

QByteArray tst_RemoteLock::ask(const QByteArray &from, const QByteArray &text)
{
    const QByteArray command = text.left(text.indexOf(' ') < 0 ? text.size() : text.indexOf(' '));
    const QByteArray replyStart
        = "Vexlor>" + from.left(from.indexOf('.') < 0 ? from.size() : from.indexOf('.'));
    const qsizetype before = received().size();
    server_->sendLine(from + ">Vexlor " + text);
    QByteArray reply;
    // An empty reply when none came: the caller's comparison says what was missing.
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&] {
        const QList<QByteArray> lines = received();
        for (qsizetype i = before; i < lines.size(); ++i) {
            if (lines.at(i).contains(" @" + command)) {
                reply = lines.at(i);
                return true;
            }
        }
        return false;
    });
    return reply;
}

// Only the listed nodes lock and unlock (their channel does not count); anyone may ask.
void tst_RemoteLock::lockRequests_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("lockReply");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QByteArray>("unlockReply");

    QTest::newRow("listed node") << lockLines << QByteArray("Scan1")
                                 << QByteArray("Vexlor>Scan1 @Lock Ok:") << true
                                 << QByteArray("Vexlor>Scan1 @Unlock Ok:");
    QTest::newRow("listed node on a channel")
        << lockLines << QByteArray("Scan2.scan") << QByteArray("Vexlor>Scan2.scan @Lock Ok:")
        << true << QByteArray("Vexlor>Scan2.scan @Unlock Ok:");
    // -check warns about the channel; the node is listed all the same.
    QTest::newRow("listed with a channel")
        << QByteArray("REMOTE_LOCK Scan1.scan\n") << QByteArray("Scan1")
        << QByteArray("Vexlor>Scan1 @Lock Ok:") << true << QByteArray("Vexlor>Scan1 @Unlock Ok:");
    QTest::newRow("other node") << lockLines << QByteArray("Term1")
                                << QByteArray("Vexlor>Term1 @Lock Er: Term1 may not lock this "
                                              "panel.")
                                << false
                                << QByteArray("Vexlor>Term1 @Unlock Er: Term1 may not unlock this "
                                              "panel.");
}

void tst_RemoteLock::lockRequests()
{
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, lockReply);
    QFETCH(bool, locked);
    QFETCH(QByteArray, unlockReply);

    startWith(lines);
    QCOMPARE(ask(from, "Lock scan 42 running"), lockReply);
    QCOMPARE(ask("Term9", "IsLocked"),
             QByteArray(locked ? "Vexlor>Term9 @IsLocked 1" : "Vexlor>Term9 @IsLocked 0"));
    QCOMPARE(banner()->isVisible(), locked);
    const QString holder = QString::fromLatin1(from.left(5));
    if (locked) {
        QCOMPARE(banner()->text(), "Locked by " + holder + ": scan 42 running");
        QVERIFY(logs().contains("Locked by " + holder + ": scan 42 running"));
        // A screen reader that reaches the strip says what it shows.
        QCOMPARE(spokenName(banner()), banner()->text());
    }
    // Another node's unlock leaves a lock in place.
    QVERIFY(ask("Term1", "Unlock").contains("Er: Term1 may not unlock this panel."));
    QCOMPARE(ask("Term9", "IsLocked").endsWith(" 1"), locked);
    QCOMPARE(ask(from, "Unlock"), unlockReply);
    QCOMPARE(ask("Term9", "IsLocked"), QByteArray("Vexlor>Term9 @IsLocked 0"));
    QVERIFY(!banner()->isVisible());
    if (!locked)
        return;
    // Unlocking a panel that is not locked is answered, and changes and logs nothing.
    QCOMPARE(ask(from, "Unlock"), unlockReply);
    QCOMPARE(logs().count("Unlocked by " + holder), 1);
    // A lock without a reason shows none, not the reason of the lock before.
    QCOMPARE(ask(from, "Lock"), lockReply);
    QCOMPARE(banner()->text(), "Locked by " + holder);
    QCOMPARE(spokenName(banner()), banner()->text());
    QCOMPARE(logs().count("Locked by " + holder), 1);
}

// Without REMOTE_LOCK the command list, Help and the replies are those of the program alone.
void tst_RemoteLock::withoutRemoteLockNothingChanges()
{
    startWith(QByteArray());
    QCOMPARE(ask("Term1", "Help"), QByteArray("Vexlor>Term1 @Help Commands : Hello Help IsBusy"));
    QCOMPARE(ask("Term1", "Help Lock"),
             QByteArray("Vexlor>Term1 @Help Er: Command [Lock] not found."));
    QVERIFY(!banner());
    server_->clearReceived();
    server_->sendLine("Scan1>Vexlor Lock scan");
    QCOMPARE(ask("Term1", "IsBusy"), QByteArray("Vexlor>Term1 @IsBusy 0"));
    QCOMPARE(received(), QList<QByteArray> {"Vexlor>Term1 @IsBusy 0"});

    startWith(lockLines);
    QCOMPARE(ask("Term1", "Help"),
             QByteArray("Vexlor>Term1 @Help Commands : Hello Help IsBusy Lock Unlock IsLocked"));
}

// A listed node's reply, event or unknown request is never taken as a lock request, whatever
// its name.
void tst_RemoteLock::onlyRequestsLock_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("reply to a watched query") << QByteArray("Scan1>Vexlor @GetValue 12.5");
    QTest::newRow("event named Lock") << QByteArray("Scan1>Vexlor _Lock scan");
    QTest::newRow("reply named Lock") << QByteArray("Scan1>Vexlor @Lock Ok:");
    QTest::newRow("unknown request") << QByteArray("Scan1>Vexlor Frobnicate 1");
}

void tst_RemoteLock::onlyRequestsLock()
{
    QFETCH(QByteArray, line);

    startWith(lockLines + "WATCH X \"Stage X\" Scan1 ask=GetValue\n");
    server_->sendLine(line);
    QCOMPARE(ask("Term1", "IsLocked"), QByteArray("Vexlor>Term1 @IsLocked 0"));
    QVERIFY(!banner()->isVisible());
    // No answer went back to the sender (the answer to the IsLocked above came after any).
    for (const QByteArray &sent : received())
        QVERIFY2(!sent.startsWith("Vexlor>Scan1 @"), sent.constData());
    // The request of that name still locks.
    QCOMPARE(ask("Scan1", "Lock"), QByteArray("Vexlor>Scan1 @Lock Ok:"));
    QVERIFY(banner()->isVisible());
}

// While locked an assigned command is logged with the not-sent mark and never reaches the node;
// switching sets still works.
void tst_RemoteLock::lockedPressesAreMarked()
{
    startWith(lockLines);
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(ask("Scan1", "Lock").endsWith("Ok:"));
    server_->clearReceived();

    QVERIFY(press(*pad, buttonY, QStringLiteral("y"), true));
    QTRY_VERIFY(logs().contains("Stars: Marker Here (not sent: locked by Scan1)"));
    QVERIFY(press(*pad, 2, QStringLiteral("x"), true));
    QTRY_VERIFY(logs().contains("Deactivate Extra"));
    QVERIFY(ask("Scan1", "Unlock").endsWith("Ok:"));
    QVERIFY(press(*pad, buttonY, QStringLiteral("y"), false));
    QVERIFY(press(*pad, buttonY, QStringLiteral("y"), true));
    QTRY_VERIFY(received().contains("Vexlor>Marker Here"));
    QCOMPARE(received().count("Vexlor>Marker Here"), 1);
}

// A lock stops a moving jog at once; while locked the stick sends nothing; after the unlock a
// stick that is already out starts the motor only when it moves again.
void tst_RemoteLock::lockStopsMovingJogs()
{
    startWith(lockLines);
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, raw(0.55)));
    QTRY_COMPARE(received(), QList<QByteArray> {"Vexlor>Stage2X MoveAt 500"});

    QCOMPARE(ask("Scan1", "Lock scan"), QByteArray("Vexlor>Scan1 @Lock Ok:"));
    QCOMPARE(received(),
             QList<QByteArray>(
                 {"Vexlor>Stage2X MoveAt 500", "Vexlor>Stage2X Stop", "Vexlor>Scan1 @Lock Ok:"}));
    QVERIFY(moveStick(*pad, raw(0.775)));
    QTRY_VERIFY(logs().contains("Stars: Stage2X MoveAt 750 (not sent: locked by Scan1)"));

    server_->clearReceived();
    QCOMPARE(ask("Scan1", "Unlock"), QByteArray("Vexlor>Scan1 @Unlock Ok:"));
    QCOMPARE(ask("Term1", "IsBusy"), QByteArray("Vexlor>Term1 @IsBusy 0"));
    QCOMPARE(received(), QList<QByteArray>({"Vexlor>Scan1 @Unlock Ok:", "Vexlor>Term1 @IsBusy 0"}));
    QVERIFY(moveStick(*pad, raw(0.82)));
    QTRY_COMPARE(received().constLast(), QByteArray("Vexlor>Stage2X MoveAt 800"));
}

// The operator takes the lock off at the panel; the log says who held it.
void tst_RemoteLock::unlockHere()
{
    startWith(lockLines);
    QVERIFY(ask("Scan2", "Lock overnight scan").endsWith("Ok:"));
    QVERIFY(banner()->isVisible());
    QCOMPARE(banner()->text(), QStringLiteral("Locked by Scan2: overnight scan"));
    QPushButton *button = banner()->findChild<QPushButton *>();
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Unlock here"));
    button->click();
    QVERIFY(!banner()->isVisible());
    QVERIFY(logs().contains(QStringLiteral("Unlocked here; the lock was held by Scan2")));
    QCOMPARE(ask("Term1", "IsLocked"), QByteArray("Vexlor>Term1 @IsLocked 0"));
}

// Once a node holds the lock, another listed node neither takes it over nor lifts it: it is told
// who holds it, and the log says who asked.
void tst_RemoteLock::lockedByAnotherNode_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("logged");

    QTest::newRow("lock") << QByteArray("Scan2") << QByteArray("Lock scan 43")
                          << QByteArray("Vexlor>Scan2 @Lock Er: locked by Scan1.")
                          << "Refused Lock from Scan2: locked by Scan1.";
    QTest::newRow("unlock") << QByteArray("Scan2") << QByteArray("Unlock")
                            << QByteArray("Vexlor>Scan2 @Unlock Er: locked by Scan1.")
                            << "Refused Unlock from Scan2: locked by Scan1.";
    QTest::newRow("unlock on a channel")
        << QByteArray("Scan2.ch1") << QByteArray("Unlock")
        << QByteArray("Vexlor>Scan2.ch1 @Unlock Er: locked by Scan1.")
        << "Refused Unlock from Scan2: locked by Scan1.";
    QTest::newRow("unlisted node") << QByteArray("Term1") << QByteArray("Unlock")
                                   << QByteArray("Vexlor>Term1 @Unlock Er: Term1 may not unlock "
                                                 "this panel.")
                                   << "Refused Unlock from Term1: Term1 may not unlock this panel.";
}

void tst_RemoteLock::lockedByAnotherNode()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QFETCH(QString, logged);

    startWith(lockLines);
    QSignalSpy lines(body_.get(), &Body::log);
    QCOMPARE(ask("Scan1", "Lock scan 42"), QByteArray("Vexlor>Scan1 @Lock Ok:"));
    QCOMPARE(ask(from, request), reply);
    QCOMPARE(ask("Term9", "IsLocked"), QByteArray("Vexlor>Term9 @IsLocked 1"));
    QVERIFY(banner()->isVisible());
    QCOMPARE(banner()->text(), QStringLiteral("Locked by Scan1: scan 42"));
    QVERIFY(logs().contains(logged));
    const auto line = std::find_if(lines.cbegin(), lines.cend(), [&](const QList<QVariant> &a) {
        return a.at(0).toString() == logged;
    });
    QVERIFY(line != lines.cend());
    QCOMPARE(line->at(1).value<QColor>(), QColor(204, 102, 0));
    // The holder still lifts it.
    QCOMPARE(ask("Scan1", "Unlock"), QByteArray("Vexlor>Scan1 @Unlock Ok:"));
    QVERIFY(!banner()->isVisible());
}

// A reason of any length shows, and is logged, with its first 200 characters.
void tst_RemoteLock::longReasonIsCut()
{
    startWith(lockLines);
    const QByteArray reason = QByteArray(200, 'r') + QByteArray(60000, 'x');
    QCOMPARE(ask("Scan1", "Lock " + reason), QByteArray("Vexlor>Scan1 @Lock Ok:"));
    const QString shown = "Locked by Scan1: " + QString(200, u'r');
    QCOMPARE(banner()->text(), shown);
    QVERIFY(logs().contains(shown));
    for (const QString &line : logs())
        QVERIFY2(!line.contains(u"rx") && !line.contains(u"xx"), qPrintable(line.left(100)));
}

// The keyboard focus goes back where it was before the lock, not on along the chain to the
// server's host field, where a stray key would edit the address.
void tst_RemoteLock::focusComesBackAtTheUnlock_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("relock"); // the holder locks again while the button has the focus
    QTest::addColumn<bool>("goneBefore"); // the widget that had the focus is hidden meanwhile

    QTest::newRow("Unlock here clicked") << "click" << false << false;
    QTest::newRow("Unlock here pressed with the space bar") << "space" << false << false;
    QTest::newRow("holder unlocks while the button has the focus") << "holder" << false << false;
    QTest::newRow("holder locked again before the unlock") << "space" << true << false;
    // Then the focus goes nowhere rather than on to the host field.
    QTest::newRow("widget of the focus hidden meanwhile") << "space" << false << true;
    // A window hidden and shown again keeps its focus on the button.
    QTest::newRow("window hidden and shown while locked") << "window" << false << false;
}

void tst_RemoteLock::focusComesBackAtTheUnlock()
{
    QFETCH(QString, how);
    QFETCH(bool, relock);
    QFETCH(bool, goneBefore);
    startWith(lockLines);
    QApplication::setActiveWindow(body_.get());
    QVERIFY(QTest::qWaitForWindowActive(body_.get()));
    QWidget *before = body_->logA_->KeepAtEnd;
    before->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), before);

    QVERIFY(ask("Scan1", "Lock scan").endsWith("Ok:"));
    auto *button = banner()->findChild<QPushButton *>();
    QVERIFY(button);
    if (how == QLatin1String("click")) {
        // A mouse press gives the button the focus, as it does for the operator.
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), button);
        if (relock)
            QVERIFY(ask("Scan1", "Lock scan, second part").endsWith("Ok:"));
        if (goneBefore)
            before->hide();
        if (how == QLatin1String("window")) {
            body_->hide();
            body_->show();
            QApplication::setActiveWindow(body_.get());
            QVERIFY(QTest::qWaitForWindowActive(body_.get()));
            QCOMPARE(QApplication::focusWidget(), button);
            QTest::keyClick(button, Qt::Key_Space);
        } else if (how == QLatin1String("space")) {
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            QVERIFY(ask("Scan1", "Unlock").endsWith("Ok:"));
        }
    }
    QTRY_VERIFY(!banner()->isVisible());
    QCOMPARE(QApplication::focusWidget(), goneBefore ? nullptr : before);
}

// The lock belongs to the panel, not to the connection.
void tst_RemoteLock::lockSurvivesReconnect()
{
    startWith(lockLines + "STARS_Reconnect 1\n");
    QVERIFY(ask("Scan1", "Lock").endsWith("Ok:"));
    server_->closeClients();
    QTRY_VERIFY(!body_->stars_->client()->isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(body_->stars_->client()->isConnected(), 10000);
    QCOMPARE(ask("Term1", "IsLocked"), QByteArray("Vexlor>Term1 @IsLocked 1"));
    QVERIFY(banner()->isVisible());
}

// --StopAll sends the stop of every jog at once, in file order, moving or not, locked or not;
// each is logged like a fired action, and a stop owed is owed no more.
void tst_RemoteLock::stopAll_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("unlocked") << false;
    QTest::newRow("locked") << true;
}

void tst_RemoteLock::stopAll()
{
    QFETCH(bool, locked);
    startWith(lockLines + "STARS_Reconnect 1\n");
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, raw(0.55)));
    QTRY_COMPARE(received(), QList<QByteArray> {"Vexlor>Stage2X MoveAt 500"});
    if (locked) {
        QVERIFY(ask("Scan1", "Lock").endsWith("Ok:"));
        QVERIFY(moveStick(*pad, raw(0.8)));
    }
    server_->clearReceived();

    QVERIFY(press(*pad, buttonA, QStringLiteral("a"), true));
    QTRY_COMPARE(received(), QList<QByteArray>({"Vexlor>Stage2X Stop", "Vexlor>Stage2Z Halt"}));
    const QStringList lines = logs();
    QVERIFY(lines.contains(QStringLiteral("Stars: Stage2X Stop")));
    QVERIFY(lines.contains(QStringLiteral("Stars: Stage2Z Halt")));

    // Nothing is owed: a new log-in sends no stop.
    server_->clearReceived();
    server_->closeClients();
    QTRY_VERIFY(!body_->stars_->client()->isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(body_->stars_->client()->isConnected(), 10000);
    QCOMPARE(ask("Term1", "IsBusy"), QByteArray("Vexlor>Term1 @IsBusy 0"));
    QCOMPARE(received(), QList<QByteArray> {"Vexlor>Term1 @IsBusy 0"});
}

// -check names what would make the lock or the stop button do nothing, with the file and line.
void tst_RemoteLock::checkNamesBrokenLines_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QStringList>("findings"); // after "FILE:LINE: ", the lines counted from 1

    QTest::newRow("sound lines") << QByteArray(
        "REMOTE_LOCK Scan1 Scan2\nACTION E \"E\" --StopAll\n")
                                 << QStringList();
    QTest::newRow("no node") << QByteArray("REMOTE_LOCK\n")
                             << QStringList {"1: REMOTE_LOCK names no node"};
    QTest::newRow("only an empty name")
        << QByteArray("REMOTE_LOCK \"\"\n") << QStringList {"1: REMOTE_LOCK names no node"};
    QTest::newRow("node named twice")
        << QByteArray("REMOTE_LOCK Scan1\nREMOTE_LOCK Scan2 Scan1\n")
        << QStringList {"2: REMOTE_LOCK node \"Scan1\" is named already"};
    QTest::newRow("node with a channel")
        << QByteArray("REMOTE_LOCK Scan1.ch2\n")
        << QStringList {"1: REMOTE_LOCK node \"Scan1.ch2\": a sender is compared without its "
                        "channel; write \"Scan1\""};
    QTest::newRow("stop-all with a parameter")
        << QByteArray("ACTION E \"E\" --StopAll J9\n")
        << QStringList {"1: --StopAll takes no parameter; \"J9\" is ignored"};
    QTest::newRow("stop-all without jogs")
        << QByteArray("ACTION E \"E\" --StopAll\n")
        << QStringList {"1: --StopAll: there is no JOG line, it sends nothing"};
}

void tst_RemoteLock::checkNamesBrokenLines()
{
    QFETCH(QByteArray, lines);
    QFETCH(QStringList, findings);
    // The jogs the stop button stops, after the lines under test.
    const QByteArray jogs = findings.filter(QStringLiteral("no JOG line")).isEmpty()
        ? QByteArray("CONTROLLER C1 \"*\" \"*\"\nBUTTON A_LX leftx X\n"
                     "JOG J1 \"X\" C1 A_LX S \"M {value}\" Stop max=1\n")
        : QByteArray();
    QFile file(dir_.filePath(QStringLiteral("check.cfg")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines + jogs);
    file.close();
    ConfigStore store;
    QVERIFY(store.read(file.fileName()));
    QStringList expected;
    for (const QString &finding : std::as_const(findings))
        expected.append(file.fileName() + u':' + finding);
    QCOMPARE(ConfigCheck(store).findings(), expected);
}

QTEST_MAIN(tst_RemoteLock)
#include "tst_remotelock.moc"
