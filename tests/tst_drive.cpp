// Drives in the real main window: a virtual controller on the real SDL, the STARS server of
// starslite on 127.0.0.1 and a simulated stage node that answers and reports as a real motor
// driver does. What counts is what reached the stage and what the stage answered.
#include "app/configstore.h"
#include "log/logarea.h"
#include "mapping/body.h"
#include "motion/stopallbutton.h"
#include "panelprobe.h"
#include "serverconfig.h"
#include "tablefixture.h"
#include "tests/virtualgamepad.h"
#include "tools/stage/stagenode.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int leftX = 0;
constexpr int buttonX = 2;
constexpr int buttonY = 3;

const QByteArray config = "CONTROLLER C1 \"*\" \"*\"\n"
                          "BUTTON A_LX leftx \"Left X\"\n"
                          "DRIVE Dr \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop\n"
                          "BUTTON B_X x X\n"
                          "BUTTON B_Y y Y\n"
                          "SET DrSET Dr\n"
                          "DEFAULT_SET DrSET\n"
                          "ACTION Off \"Drives off\" --Deactive DrSET\n"
                          "ACTION Est \"Stop all\" --StopAll\n"
                          "ASSIGN off C1 B_X 0 1 Off\n"
                          "ASSIGN est C1 B_Y 0 1 Est\n"
                          "REMOTE_LOCK Scan1\n";

const QByteArray scanCw = "Vexlor>Stage1.X1 ScanCw";
const QByteArray scanCcw = "Vexlor>Stage1.X1 ScanCcw";
const QByteArray stop = "Vexlor>Stage1.X1 Stop";

qint16 raw(double v)
{
    return qint16(std::lround(v * 32767.0));
}

} // namespace

class tst_Drive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bothWaysAndBack();
    void stopCauses_data();
    void stopCauses();
    void nodeLeavesWhileMoving();
    void refusedMoveEndsIt();
    void drivesWindow();

private:
    void start();
    [[nodiscard]] std::unique_ptr<VirtualGamepad> plugIn();
    [[nodiscard]] bool moveStick(VirtualGamepad &pad, double v);
    void connectStage();
    // The program's lines that reached the stage node, and the lines it sent, since the test
    // began.
    [[nodiscard]] QList<QByteArray> toStage() const;
    [[nodiscard]] QList<QByteArray> fromStage() const;
    [[nodiscard]] QString logText() const;
    [[nodiscard]] const StageMotor &motor() const { return *stage_->controller().motor("X1"); }

    QTemporaryDir dir_;
    std::unique_ptr<StarsServer> server_;
    std::unique_ptr<StageNode> stage_;
    std::unique_ptr<QSignalSpy> toStage_;
    std::unique_ptr<QSignalSpy> fromStage_;
    std::unique_ptr<Body> body_;
};

void tst_Drive::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
    QVERIFY(dir_.isValid());
    for (const char *node : {"Vexlor", "Stage1"}) {
        QFile key(dir_.filePath(QString::fromLatin1(node) + QStringLiteral(".key")));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(QByteArray(node) + "-key\n");
    }
}

void tst_Drive::init()
{
    server_ = std::make_unique<StarsServer>();
    server_->setKeyFolder(dir_.path());
    QVERIFY(server_->listen());
    StageController::Settings settings;
    settings.motor.speed = 2000;
    // Two motors with one busy flag, as on a real controller: while one moves the other's moves
    // are refused.
    stage_ = std::make_unique<StageNode>("Stage1", QList<QByteArray> {"X1", "X2"}, settings);
    stage_->setPollInterval(20);
    toStage_ = std::make_unique<QSignalSpy>(stage_.get(), &StageNode::lineReceived);
    fromStage_ = std::make_unique<QSignalSpy>(stage_.get(), &StageNode::lineSent);
    connectStage();
    toStage_->clear();
    fromStage_->clear();
}

void tst_Drive::cleanup()
{
    body_.reset();
    toStage_.reset();
    fromStage_.reset();
    // Left before it goes: a node destroyed while connected hears its socket close after its
    // poll timer is gone.
    stage_->disconnectFromServer();
    stage_.reset();
    server_.reset();
}

void tst_Drive::connectStage()
{
    stage_->connectToServer(QStringLiteral("127.0.0.1"), server_->port(),
                            dir_.filePath(QStringLiteral("Stage1.key")));
    QTRY_COMPARE(stage_->state(), StageNode::State::LoggedIn);
}

void tst_Drive::start()
{
    const QString path = dir_.filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(config);
    file.write(serverConfigLines(server_->port(), dir_.filePath(QStringLiteral("Vexlor.key"))));
    file.close();
    ConfigStore store;
    QVERIFY(store.read(path));
    body_ = std::make_unique<Body>(store);
    body_->show();
    QTRY_VERIFY(body_->stars_->client()->isConnected());
    // The drive's node and its controller are followed once logged in.
    QTRY_COMPARE(server_->messageLines().count("Vexlor>System flgon Stage1"), 1);
    QCOMPARE(server_->messageLines().count("Vexlor>System flgon Stage1.X1"), 1);
}

std::unique_ptr<VirtualGamepad> tst_Drive::plugIn()
{
    auto pad = std::make_unique<VirtualGamepad>();
    if (!pad->isAttached())
        return nullptr;
    // Opened: the pump has taken the first readings of every element.
    if (!QTest::qWaitFor([&] { return panelValueLabel(*body_, 0, QStringLiteral("leftx")); }, 5000))
        return nullptr;
    return pad;
}

bool tst_Drive::moveStick(VirtualGamepad &pad, double v)
{
    if (!pad.setAxis(leftX, raw(v)))
        return false;
    const double expected = raw(v) / 32767.0;
    return QTest::qWaitFor(
        [&] {
            const QLabel *label = panelValueLabel(*body_, 0, QStringLiteral("leftx"));
            bool ok = false;
            const double shown = label ? label->text().toDouble(&ok) : 0.0;
            return ok && std::abs(shown - expected) < 1e-4;
        },
        5000);
}

QList<QByteArray> tst_Drive::toStage() const
{
    QList<QByteArray> lines;
    // The server's own lines of a log-in are not the program's.
    for (const QList<QVariant> &args : *toStage_) {
        if (args.at(0).toByteArray().startsWith("Vexlor>"))
            lines.append(args.at(0).toByteArray());
    }
    return lines;
}

QList<QByteArray> tst_Drive::fromStage() const
{
    QList<QByteArray> lines;
    for (const QList<QVariant> &args : *fromStage_)
        lines.append(args.at(0).toByteArray());
    return lines;
}

QString tst_Drive::logText() const
{
    // The panel shows lines at its next frame; what was logged so far is shown first.
    body_->logA_->flush();
    return body_->logA_->LogDisp->toPlainText();
}

// The stick moves the motor one way, the other way without a stop in between, and back to rest:
// one line per move, a reversal the driver never refuses, and the driver's events flowing while
// the stick is held.
void tst_Drive::bothWaysAndBack()
{
    start();
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, 0.8));
    QTRY_COMPARE(toStage(), QList<QByteArray> {scanCw});
    QVERIFY(moveStick(*pad, 0.5));
    QVERIFY(moveStick(*pad, 0.95));
    // Held: the driver keeps reporting where the motor is (every 0.5 s while it moves).
    const auto positions = [this] {
        const QList<QByteArray> lines = fromStage();
        return std::count_if(lines.cbegin(), lines.cend(),
                             [](const QByteArray &line) { return line.contains("_ChangedValue"); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(positions() >= 3, 10000);
    QCOMPARE(toStage(), QList<QByteArray> {scanCw});

    QVERIFY(moveStick(*pad, -0.8));
    QTRY_COMPARE(toStage(), QList<QByteArray>({scanCw, stop, scanCcw}));
    QTRY_VERIFY(motor().busy());
    QVERIFY(moveStick(*pad, 0.0));
    QTRY_COMPARE(toStage(), QList<QByteArray>({scanCw, stop, scanCcw, stop}));
    QTRY_VERIFY(!motor().busy());
    for (const QByteArray &line : fromStage())
        QVERIFY2(!line.contains(" Er:"), line.constData());
}

void tst_Drive::stopCauses_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("Disconnect pressed") << "disconnect";
    QTest::newRow("main window closed") << "close";
    QTest::newRow("controller unplugged") << "unplug";
    QTest::newRow("set switched off") << "set";
    QTest::newRow("--StopAll") << "stopall";
    QTest::newRow("the window's Stop all button") << "button";
    QTest::newRow("locked by a script") << "lock";
}

// A moving drive gets its stop from each cause, once, and the motor stops.
void tst_Drive::stopCauses()
{
    QFETCH(QString, cause);
    start();
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, 0.8));
    QTRY_COMPARE(toStage(), QList<QByteArray> {scanCw});
    QTRY_VERIFY(motor().busy());

    if (cause == QLatin1String("disconnect"))
        QTest::mouseClick(body_->stars_->connectB, Qt::LeftButton);
    else if (cause == QLatin1String("close"))
        QVERIFY(body_->close());
    else if (cause == QLatin1String("set"))
        QVERIFY(pad->setButton(buttonX, true));
    else if (cause == QLatin1String("stopall"))
        QVERIFY(pad->setButton(buttonY, true));
    else if (cause == QLatin1String("button")) {
        auto *button = body_->findChild<StopAllButton *>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (cause == QLatin1String("lock"))
        server_->sendLineTo(QStringLiteral("Vexlor"), "Scan1>Vexlor Lock scan 42");
    else
        QVERIFY(pad->detach());
    QTRY_COMPARE(toStage(), QList<QByteArray>({scanCw, stop}));
    QTRY_VERIFY(!motor().busy());
    if (cause == QLatin1String("set") || cause == QLatin1String("stopall")
        || cause == QLatin1String("button") || cause == QLatin1String("lock")) {
        // The stick pushed further and back out moves nothing.
        QVERIFY(moveStick(*pad, 0.95));
        QVERIFY(moveStick(*pad, 0.7));
    }
    if (cause != QLatin1String("disconnect") && cause != QLatin1String("close")) {
        // Still connected: a line after the stop shows that nothing else went to the stage.
        body_->stars_->client()->sendCmd(QString(), QStringLiteral("Stage1.X1"),
                                         QStringLiteral("GetValue"));
        QTRY_COMPARE(toStage().size(), 3);
        QCOMPARE(toStage().constLast(), QByteArray("Vexlor>Stage1.X1 GetValue"));
    }
}

// The stage's driver leaves while its motor moves: its stop is owed, and it is the first line the
// driver gets when it is back, although the stick came back to rest while it was away.
void tst_Drive::nodeLeavesWhileMoving()
{
    start();
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, 0.8));
    QTRY_COMPARE(toStage(), QList<QByteArray> {scanCw});
    QTRY_VERIFY(motor().busy());

    stage_->disconnectFromServer();
    // The server's word reaches the program while the stick is still out.
    QTRY_VERIFY(logText().contains(
        QLatin1String("Stage1 left the server while moving: its stop goes out when it is back")));
    QVERIFY(moveStick(*pad, 0.0));
    toStage_->clear();
    // The motor still runs on its controller while the driver is away.
    QVERIFY(motor().busy());
    connectStage();
    QTRY_VERIFY(!toStage().isEmpty());
    QCOMPARE(toStage().constFirst(), stop);
    QTRY_VERIFY(!motor().busy());
    // Nothing else followed the stop: a marker sent now is the next line the node gets.
    body_->stars_->client()->sendCmd(QString(), QStringLiteral("Stage1.X1"),
                                     QStringLiteral("GetValue"));
    QTRY_COMPARE(toStage(), QList<QByteArray>({stop, "Vexlor>Stage1.X1 GetValue"}));
}

// The controller is busy with its other motor: the drive's move is refused, said in red, and the
// drive sends nothing more until its stick has been back at rest.
void tst_Drive::refusedMoveEndsIt()
{
    start();
    auto pad = plugIn();
    QVERIFY(pad);
    body_->stars_->client()->sendCmd(QString(), QStringLiteral("Stage1.X2"),
                                     QStringLiteral("ScanCw"));
    QTRY_VERIFY(stage_->controller().motor("X2")->busy());
    QVERIFY(moveStick(*pad, 0.8));
    QTRY_VERIFY(fromStage().contains("Stage1.X1>Vexlor @ScanCw Er: Busy."));
    QTRY_VERIFY(logText().contains(QLatin1String("Stage1.X1 refused ScanCw: Busy.")));
    QVERIFY(moveStick(*pad, 0.95));
    QVERIFY(moveStick(*pad, 0.6));
    body_->stars_->client()->sendCmd(QString(), QStringLiteral("Stage1.X2"),
                                     QStringLiteral("Stop"));
    QTRY_VERIFY(!stage_->controller().motor("X2")->busy());
    // Still held: nothing went to X1 but the refused move.
    QCOMPARE(toStage().count(scanCw), 1);
    QCOMPARE(toStage().count(stop), 0);
    QVERIFY(!motor().busy());
    // Back at rest and out again: the move goes, and this time it is taken.
    QVERIFY(moveStick(*pad, 0.0));
    QVERIFY(moveStick(*pad, 0.8));
    QTRY_COMPARE(toStage().count(scanCw), 2);
    QTRY_VERIFY(motor().busy());
    // The refused move never started the motor: its return to rest needed no stop.
    QCOMPARE(toStage().count(stop), 0);
    // The drive asked whether the motor had stopped and took the answer; nothing answered it.
    QVERIFY(toStage().contains("Vexlor>Stage1.X1 IsBusy"));
    QVERIFY(!toStage().contains("Vexlor>Stage1.X1 @IsBusy 0"));
}

// The Drives button lists the drives as their lines give them.
void tst_Drive::drivesWindow()
{
    start();
    QVERIFY(body_->ShowDrives->isVisible());
    body_->ShowDrives->click();
    const TableWindow *shown = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<TableWindow *>(w); t && t->windowTitle() == "Drives")
            shown = t;
    }
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(rowTexts(*shown, 1, 9),
             QStringList({"X drive", "C1", "A_LX", "Stage1.X1", "ScanCw", "ScanCcw", "Stop",
                          QString(), "1"}));
}

QTEST_MAIN(tst_Drive)
#include "tst_drive.moc"
