// Reading the configuration again while the program runs, through the real window, a virtual
// controller and a STARS-like server on the loopback address: a clean file replaces the panel
// without a new log-in, a file with mistakes changes nothing, what moves stops first, an input
// held across the reload fires nothing until released, and a lock stays.
#include "tests/bodyfixture.h"
#include "tests/panelprobe.h"
#include "tests/scriptednode.h"
#include "tests/serverconfig.h"
#include "tests/virtualgamepad.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

const QByteArray keys = "k0\nk1\nk2\n";
constexpr int leftX = 0;
constexpr int buttonA = 0;

QByteArray configWith(const QByteArray &jogMax, const QByteArray &more = QByteArray())
{
    return "LIVE_RELOAD on\n"
           "CONTROLLER C1 \"*\" \"*\"\n"
           "BUTTON A_LX leftx \"Left X\"\n"
           "BUTTON B_A a \"A\"\n"
           "ACTION Press \"Press\" Marker Press\n"
           "ACTION Release \"Release\" Marker Release\n"
           "ASSIGN down C1 B_A 0 1 Press\n"
           "ASSIGN up C1 B_A 0 0 Release\n"
           "JOG J1 \"X jog\" C1 A_LX Stage1.X1 \"MoveAt {value}\" Stop max="
        + jogMax + "\n" + more;
}

} // namespace

class tst_Reload : public BodyFixture
{
    Q_OBJECT

public:
    tst_Reload()
        : BodyFixture(keys)
    {
    }

private slots:
    void initTestCase() { prepare(); }
    void init();
    void cleanup();

    void cleanFileReplacesThePanel();
    void mistakesChangeNothing();
    void heldInputFiresNothingUntilReleased();
    void lockKept();
    void reloadAction();
    void offWithoutTheKey();
    void shortcutReloads();

private:
    void start(const QByteArray &config);
    // Writes the configuration file anew, pointed at the same server.
    void rewrite(const QByteArray &config);
    void pressReload();
    // Sets button A and waits until its panel shows it.
    bool press(bool down)
    {
        return pad_->setButton(buttonA, down) && QTest::qWaitFor([&] {
                   return latestText(panelValueLabel(*body_, 0, QStringLiteral("a")))
                       == (down ? QStringLiteral("1") : QStringLiteral("0"));
               });
    }
    bool stick(double fraction)
    {
        return pad_->setAxis(leftX, qint16(std::lround(fraction * 32767)));
    }
    [[nodiscard]] qsizetype received(const QByteArray &line) const
    {
        return server_->nodeLines().count(line);
    }

    std::unique_ptr<VirtualGamepad> pad_;
};

void tst_Reload::init()
{
    startServer();
}

void tst_Reload::cleanup()
{
    pad_.reset();
    stopWindowAndServer();
}

void tst_Reload::start(const QByteArray &config)
{
    startBody(config);
    if (QTest::currentTestFailed())
        return;
    pad_ = std::make_unique<VirtualGamepad>(QStringLiteral("Reload Pad"));
    QVERIFY(pad_->isAttached());
    QTRY_VERIFY(panelValueLabel(*body_, 0, QStringLiteral("leftx")));
    QTRY_VERIFY(!latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))).isEmpty());
}

void tst_Reload::rewrite(const QByteArray &config)
{
    QFile file(dir_.filePath(QStringLiteral("config.cfg")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(config);
    file.write(serverConfigLines(port_, keyFile()));
}

void tst_Reload::pressReload()
{
    auto *button = body_->findChild<QPushButton *>(QStringLiteral("ReloadConfig"));
    QVERIFY(button);
    button->click();
}

// The jog's new maximum is used at once, on the connection that was logged in before, and the
// controller is matched anew.
void tst_Reload::cleanFileReplacesThePanel()
{
    start(configWith("1000"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(stick(0.55));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 MoveAt 500"), 1);
    QVERIFY(stick(0.0));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 Stop"), 1);

    const QSignalSpy logIns(server_.get(), &StarsServer::loggedIn);
    rewrite(configWith("2000"));
    pressReload();
    QTRY_VERIFY(logMessages(*body_).join(u'\n').contains(
        QLatin1String("config.cfg: 2 actions, 1 controller, 2 buttons, 2 assignments, 1 jog")));
    QTRY_VERIFY(panelValueLabel(*body_, 0, QStringLiteral("leftx")));
    QTRY_VERIFY(!latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))).isEmpty());
    QVERIFY(stick(0.55));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 MoveAt 1000"), 1);
    QCOMPARE(logIns.size(), 0);
    QVERIFY(body_->stars_->client()->isConnected());
}

// A file with a mistake: the findings are said with their lines, and the old tables stay.
void tst_Reload::mistakesChangeNothing()
{
    start(configWith("1000"));
    if (QTest::currentTestFailed())
        return;
    rewrite(configWith("2000", "DRVIE x\n"));
    pressReload();
    QTRY_VERIFY(logMessages(*body_).join(u'\n').contains(
        QLatin1String("config.cfg not reloaded: 1 problems, nothing changed")));
    QVERIFY(logMessages(*body_).join(u'\n').contains(
        QLatin1String("config.cfg:10: unknown key \"DRVIE\"")));
    QVERIFY(stick(0.55));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 MoveAt 500"), 1);
}

// A jog held out stops before the reload and does not move again until its stick has been back
// at rest; a button held across it fires neither its release nor anything else until pressed
// anew.
void tst_Reload::heldInputFiresNothingUntilReleased()
{
    start(configWith("1000"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(stick(0.55));
    QVERIFY(pad_->setButton(buttonA, true));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 MoveAt 500"), 1);
    QTRY_COMPARE(received("Vexlor>Marker Press"), 1);

    rewrite(configWith("2000"));
    pressReload();
    QTRY_COMPARE(received("Vexlor>Stage1.X1 Stop"), 1);
    QTRY_VERIFY(logMessages(*body_).join(u'\n').contains(QLatin1String("Reloaded ")));
    QTRY_VERIFY(panelValueLabel(*body_, 0, QStringLiteral("leftx")));
    // The controller is built anew with what it reads: the button held, the stick out.
    QTRY_COMPARE(latestText(panelValueLabel(*body_, 0, QStringLiteral("a"))), QStringLiteral("1"));
    QVERIFY(stick(0.6));
    QTRY_VERIFY(latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx")))
                    .startsWith(QLatin1String("0.59")));
    QVERIFY(press(false));
    // Whatever the new panel would send for these goes out before this mark.
    body_->stars_->client()->sendCmd(QString(), QStringLiteral("Marker"), QStringLiteral("Mark"));
    QTRY_COMPARE(received("Vexlor>Marker Mark"), 1);
    QCOMPARE(received("Vexlor>Marker Release"), 0);
    QVERIFY(!server_->nodeLines().join('\n').contains("MoveAt 1"));

    QVERIFY(stick(0.0));
    QTRY_COMPARE(latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))),
                 QStringLiteral("0"));
    QVERIFY(press(true));
    QTRY_COMPARE(received("Vexlor>Marker Press"), 2);
    QVERIFY(stick(0.55));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 MoveAt 1000"), 1);
}

// A reload while a node holds the lock keeps it: the new panel answers IsLocked with 1.
void tst_Reload::lockKept()
{
    const QByteArray lock = "REMOTE_LOCK Scan1\n";
    start(configWith("1000", lock));
    if (QTest::currentTestFailed())
        return;
    ScriptedNode scan("Scan1");
    QVERIFY(scan.logIn(port_));
    scan.send("Scan1>Vexlor Lock scan running");
    QTRY_COMPARE(scan.count("Vexlor>Scan1 @Lock Ok:"), 1);
    rewrite(configWith("2000", lock));
    pressReload();
    QTRY_VERIFY(logMessages(*body_).contains(QStringLiteral("The lock of Scan1 is kept")));
    scan.send("Scan1>Vexlor IsLocked");
    QTRY_COMPARE(scan.count("Vexlor>Scan1 @IsLocked 1"), 1);
    scan.send("Scan1>Vexlor Unlock");
    QTRY_COMPARE(scan.count("Vexlor>Scan1 @Unlock Ok:"), 1);
}

// An action "--Reload" assigned to a button reads the file again.
void tst_Reload::reloadAction()
{
    const QByteArray reload = "ACTION R \"Reload\" --Reload\n"
                              "BUTTON B_B b \"B\"\n"
                              "ASSIGN again C1 B_B 0 1 R\n";
    start(configWith("1000", reload));
    if (QTest::currentTestFailed())
        return;
    rewrite(configWith("2000", reload));
    QVERIFY(pad_->setButton(1, true));
    QTRY_VERIFY(logMessages(*body_).join(u'\n').contains(QLatin1String("Reloaded ")));
    QTRY_VERIFY(panelValueLabel(*body_, 0, QStringLiteral("leftx")));
    QVERIFY(pad_->setButton(1, false));
    QTRY_VERIFY(!latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))).isEmpty());
    QVERIFY(stick(0.55));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 MoveAt 1000"), 1);
}

// Without LIVE_RELOAD on there is no Reload button, and Ctrl+R reads nothing.
void tst_Reload::offWithoutTheKey()
{
    QByteArray config = configWith("1000");
    config.replace("LIVE_RELOAD on\n", "");
    start(config);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!body_->findChild<QPushButton *>(QStringLiteral("ReloadConfig")));
    rewrite(configWith("2000"));
    QTest::keyClick(body_.get(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(stick(0.55));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 MoveAt 500"), 1);
    QVERIFY(!logMessages(*body_).join(u'\n').contains(QLatin1String("Reloaded ")));
}

// Ctrl+R in the window does what the button does.
void tst_Reload::shortcutReloads()
{
    start(configWith("1000"));
    if (QTest::currentTestFailed())
        return;
    body_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(body_.get()));
    rewrite(configWith("2000"));
    QTest::keyClick(body_.get(), Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY(logMessages(*body_).join(u'\n').contains(QLatin1String("Reloaded ")));
    QTRY_VERIFY(panelValueLabel(*body_, 0, QStringLiteral("leftx")));
    QTRY_VERIFY(!latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))).isEmpty());
    QVERIFY(stick(0.55));
    QTRY_COMPARE(received("Vexlor>Stage1.X1 MoveAt 1000"), 1);
}

QTEST_MAIN(tst_Reload)
#include "tst_reload.moc"
