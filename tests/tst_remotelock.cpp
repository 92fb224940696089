// The lock that scan software sets (REMOTE_LOCK) and the stop-all command (--StopAll), on the
// real main window with a virtual controller and a STARS-like server on the loopback address.
#include "app/configstore.h"
#include "lock/lockbanner.h"
#include "mapping/configcheck.h"
#include "stars/stars.h"
#include "tests/bodyfixture.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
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
    void lockedPressesAreMarked();
    void lockStopsMovingJogs();
    void unlockHere();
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
    [[nodiscard]] QList<QByteArray> received() const { return server_->messageLines(); }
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

// The lock belongs to the panel, not to the connection.
void tst_RemoteLock::lockSurvivesReconnect()
{
    startWith(lockLines + "STARS_Reconnect 1\n");
    QVERIFY(ask("Scan1", "Lock").endsWith("Ok:"));
    server_->closeClients();
    QTRY_VERIFY(!body_->stars_->isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(body_->stars_->isConnected(), 10000);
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
    QTRY_VERIFY(!body_->stars_->isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(body_->stars_->isConnected(), 10000);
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
