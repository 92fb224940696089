// The controllers answer: rumbles and lights as SDL's virtual controllers receive them, from the
// feedback alone and from the real main window against a STARS-like server on the loopback address.
#include "feedback/padfeedback.h"
#include "input/pad.h"
#include "input/sdl3c.h"
#include "mapping/body.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "stars/stars.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tests/windowfixture.h"
#include "tools/starslite/starsserver.h"

#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

constexpr int buttonY = 3;

// Differently shaped controllers must not share SDL's mapping (see VirtualGamepad): each shape
// has a name of its own unless one is given.
VirtualGamepad::Shape shapeWith(bool rumble, bool light, const QString &name = QString())
{
    VirtualGamepad::Shape shape;
    shape.name = name.isEmpty()
        ? QStringLiteral("Feedback Pad %1%2").arg(int(rumble)).arg(int(light))
        : name;
    shape.rumble = rumble;
    shape.light = light;
    return shape;
}

// A pump with catalogues that match any controller, as the main window holds it.
struct Rig
{
    Rig()
    {
        pump.setCatalogues(controllers, buttons);
        // Its polls end the rumbles whose time is up.
        pump.start();
    }
    [[nodiscard]] Pad *open(const VirtualGamepad &pad) { return pad.openedBy(pump); }

    ButtonCatalogue buttons;
    ControllerCatalogue controllers;
    SDL3c pump;
    PadFeedback feedback {pump.pads()};
};

} // namespace

class tst_PadFeedback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void capabilities_data();
    void capabilities();
    void pulses_data();
    void pulses();
    void refusalsFindThePressingPad();
    void lightFollowsTheConnection();
    void switchedOffTouchesNothing();
    void switchText_data();
    void switchText();

    void windowAnswersPresses();
    void windowKey_data();
    void windowKey();

private:
    [[nodiscard]] bool startWindow(const QByteArray &config);
    [[nodiscard]] bool press(VirtualGamepad &pad, bool down) const;

    std::unique_ptr<WindowFixture> window_;
};

void tst_PadFeedback::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
}

void tst_PadFeedback::init()
{
    window_ = std::make_unique<WindowFixture>();
    QVERIFY(window_->isReady());
}

void tst_PadFeedback::cleanup()
{
    window_.reset();
}

// What SDL says a controller has is what the program uses.
void tst_PadFeedback::capabilities_data()
{
    QTest::addColumn<bool>("rumble");
    QTest::addColumn<bool>("light");

    QTest::newRow("neither") << false << false;
    QTest::newRow("motor only") << true << false;
    QTest::newRow("light only") << false << true;
    QTest::newRow("both") << true << true;
}

void tst_PadFeedback::capabilities()
{
    QFETCH(bool, rumble);
    QFETCH(bool, light);

    Rig rig;
    rig.feedback.setEnabled(true);
    VirtualGamepad virtualPad(shapeWith(rumble, light));
    Pad *pad = rig.open(virtualPad);
    QVERIFY(pad);
    QCOMPARE(pad->canRumble(), rumble);
    QCOMPARE(pad->hasLight(), light);
    QCOMPARE(pad->rumble(1, 2, std::chrono::milliseconds(50)), rumble);
    QCOMPARE(pad->setLight(Qt::cyan), light);
    pad->closeGamepad();
    QVERIFY(!pad->canRumble());
    QVERIFY(!pad->hasLight());
}

// Each pulse reaches the controller that set it off, with its strength, and lasts at least as
// long as it should: SDL ends a rumble only once its time has run out.
void tst_PadFeedback::pulses_data()
{
    QTest::addColumn<int>("cause");
    QTest::addColumn<quint16>("low");
    QTest::addColumn<quint16>("high");
    QTest::addColumn<int>("lastsMs");

    const auto shortMs = int(PadFeedback::shortPulse.count());
    const auto longMs = int(PadFeedback::longPulse.count());
    QTest::newRow("not sent") << 0 << PadFeedback::shortLow << PadFeedback::shortHigh << shortMs;
    QTest::newRow("refused") << 1 << PadFeedback::shortLow << PadFeedback::shortHigh << shortMs;
    QTest::newRow("held by the lock")
        << 2 << PadFeedback::longLow << PadFeedback::longHigh << longMs;
}

void tst_PadFeedback::pulses()
{
    QFETCH(int, cause);
    QFETCH(quint16, low);
    QFETCH(quint16, high);
    QFETCH(int, lastsMs);

    Rig rig;
    rig.feedback.setEnabled(true);
    VirtualGamepad pressed(shapeWith(true, true));
    VirtualGamepad bystander(shapeWith(true, true, QStringLiteral("Other Pad")));
    QVERIFY(rig.open(pressed));
    QVERIFY(rig.open(bystander));

    switch (cause) {
    case 0:
        rig.feedback.notSent(pressed.instanceId());
        break;
    case 1:
        rig.feedback.refused(pressed.instanceId());
        break;
    default:
        rig.feedback.heldByLock(pressed.instanceId());
        break;
    }
    QCOMPARE(pressed.startedRumbles().size(), 1);
    QCOMPARE(pressed.startedRumbles().at(0).low, low);
    QCOMPARE(pressed.startedRumbles().at(0).high, high);
    // The pump's polls end the rumble when its time is up.
    QTRY_COMPARE_WITH_TIMEOUT(pressed.rumbles().size(), 2, 10000);
    const VirtualGamepad::Rumble end = pressed.rumbles().at(1);
    QCOMPARE(end.low, quint16(0));
    QCOMPARE(end.high, quint16(0));
    QVERIFY2(
        end.at - pressed.startedRumbles().at(0).at >= lastsMs - 1,
        qPrintable(
            QStringLiteral("ended after %1 ms").arg(end.at - pressed.startedRumbles().at(0).at)));
    QVERIFY(bystander.rumbles().isEmpty());
    // A controller that is gone is no one's to rumble.
    rig.feedback.notSent(pressed.instanceId() + 1000);
    QCOMPARE(pressed.startedRumbles().size(), 1);
}

// A node's refusal is told to the controller that sent that node the command, by the command's
// first word; to the one that sent it last when two did.
void tst_PadFeedback::refusalsFindThePressingPad()
{
    Rig rig;
    rig.feedback.setEnabled(true);
    VirtualGamepad first(shapeWith(true, true));
    VirtualGamepad second(shapeWith(true, true, QStringLiteral("Other Pad")));
    QVERIFY(rig.open(first));
    QVERIFY(rig.open(second));

    rig.feedback.sentBy(first.instanceId(), QStringLiteral("Stage1.X1"), QStringLiteral("ScanCw"));
    rig.feedback.sentBy(second.instanceId(), QStringLiteral("Shutter"),
                        QStringLiteral("SetValue 1"));
    rig.feedback.commandRefused(QStringLiteral("Stage1.X1"), QStringLiteral("Stop"));
    rig.feedback.commandRefused(QStringLiteral("Stage1.X2"), QStringLiteral("ScanCw"));
    rig.feedback.commandRefused(QStringLiteral("Shutter"), QStringLiteral("SetValue 1"));
    QVERIFY(first.rumbles().isEmpty());
    QVERIFY(second.rumbles().isEmpty());

    rig.feedback.commandRefused(QStringLiteral("Stage1.X1"), QStringLiteral("ScanCw"));
    QCOMPARE(first.startedRumbles().size(), 1);
    QCOMPARE(first.startedRumbles().at(0).low, PadFeedback::shortLow);
    rig.feedback.commandRefused(QStringLiteral("Shutter"), QStringLiteral("SetValue"));
    QCOMPARE(second.startedRumbles().size(), 1);
    QCOMPARE(first.startedRumbles().size(), 1);

    rig.feedback.sentBy(second.instanceId(), QStringLiteral("Stage1.X1"), QStringLiteral("ScanCw"));
    // SDL passes on a pulse of the same strength only once the one before has ended.
    QTRY_COMPARE(second.rumbles().size(), 2);
    rig.feedback.commandRefused(QStringLiteral("Stage1.X1"), QStringLiteral("ScanCw"));
    QCOMPARE(second.startedRumbles().size(), 2);
    QCOMPARE(first.startedRumbles().size(), 1);
}

// Every controller with a light shows the connection, one colour per state; one that comes later
// takes the current colour, and the lights go out when the feedback ends.
void tst_PadFeedback::lightFollowsTheConnection()
{
    using Connection = PadFeedback::Connection;
    auto rig = std::make_unique<Rig>();
    rig->feedback.setEnabled(true);
    VirtualGamepad first(shapeWith(true, true));
    QVERIFY(rig->open(first));
    rig->feedback.padsChanged();
    const QColor disconnected = PadFeedback::colourOf(Connection::Disconnected, false);
    QCOMPARE(first.lights(), QList<QColor> {disconnected});

    rig->feedback.setConnection(Connection::Retrying);
    const QColor retrying = PadFeedback::colourOf(Connection::Retrying, false);
    QCOMPARE(first.lights().constLast(), retrying);
    rig->feedback.setConnection(Connection::LoggedIn);
    const QColor loggedIn = PadFeedback::colourOf(Connection::LoggedIn, false);
    QCOMPARE(first.lights().constLast(), loggedIn);

    // The lock shows while logged in; a connection lost meanwhile shows first, and the lock again
    // at the next log-in.
    rig->feedback.setLocked(true);
    const QColor locked = first.lights().constLast();
    QCOMPARE(locked, PadFeedback::colourOf(Connection::LoggedIn, true));
    rig->feedback.setConnection(Connection::Retrying);
    QCOMPARE(first.lights().constLast(), retrying);
    rig->feedback.setConnection(Connection::Disconnected);
    QCOMPARE(first.lights().constLast(), disconnected);
    rig->feedback.setConnection(Connection::LoggedIn);
    QCOMPARE(first.lights().constLast(), locked);

    VirtualGamepad second(shapeWith(false, true));
    QVERIFY(rig->open(second));
    rig->feedback.padsChanged();
    QCOMPARE(second.lights(), QList<QColor> {locked});

    rig->feedback.setLocked(false);
    QCOMPARE(first.lights().constLast(), loggedIn);
    QCOMPARE(second.lights().constLast(), loggedIn);
    // Four states, four colours: none can be mistaken for another.
    const QList<QColor> colours {disconnected, retrying, loggedIn, locked};
    for (qsizetype i = 0; i < colours.size(); ++i) {
        for (qsizetype j = i + 1; j < colours.size(); ++j)
            QVERIFY2(colours.at(i) != colours.at(j), qPrintable(colours.at(i).name()));
    }

    rig.reset();
    QCOMPARE(first.lights().constLast(), QColor(Qt::black));
    QCOMPARE(second.lights().constLast(), QColor(Qt::black));
}

void tst_PadFeedback::switchedOffTouchesNothing()
{
    auto rig = std::make_unique<Rig>();
    VirtualGamepad pad(shapeWith(true, true));
    QVERIFY(rig->open(pad));
    QVERIFY(!rig->feedback.isEnabled());
    rig->feedback.padsChanged();
    rig->feedback.notSent(pad.instanceId());
    rig->feedback.refused(pad.instanceId());
    rig->feedback.heldByLock(pad.instanceId());
    rig->feedback.setConnection(PadFeedback::Connection::LoggedIn);
    rig->feedback.setLocked(true);
    rig.reset();
    QVERIFY(pad.rumbles().isEmpty());
    QVERIFY(pad.lights().isEmpty());
}

void tst_PadFeedback::switchText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: not a valid value

    QTest::newRow("on") << "on" << 1;
    QTest::newRow("off") << "off" << 0;
    QTest::newRow("any case, blanks around") << " On " << 1;
    QTest::newRow("OFF") << "OFF" << 0;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("yes") << "yes" << -1;
    QTest::newRow("number") << "1" << -1;
    QTest::newRow("two words") << "on off" << -1;
}

void tst_PadFeedback::switchText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);

    const std::optional<bool> value = PadFeedback::switchOf(text);
    QCOMPARE(value.has_value(), expected >= 0);
    if (value)
        QCOMPARE(*value, expected == 1);
}

bool tst_PadFeedback::startWindow(const QByteArray &config)
{
    return window_->startWindow("CONTROLLER C1 \"*\" \"*\"\n"
                                "BUTTON B_Y y Y\n"
                                "ACTION Mark \"Mark\" Marker Here\n"
                                "ASSIGN mark C1 B_Y 0 1 Mark\n"
                                "REMOTE_LOCK Scan1\n"
                                "STARS_Reconnect 1\n"
                                + config);
}

bool tst_PadFeedback::press(VirtualGamepad &pad, bool down) const
{
    return window_->press(pad, buttonY, QStringLiteral("y"), down);
}

// The whole road in the window: a press that goes out says nothing, one its node refuses rumbles
// short, one held back by a script's lock rumbles long, one that cannot go out rumbles short; the
// light follows the log-in, the lock, the retries and a Disconnect, and goes out with the window.
void tst_PadFeedback::windowAnswersPresses()
{
    using Connection = PadFeedback::Connection;
    QVERIFY(startWindow("PAD_FEEDBACK on\n"));
    VirtualGamepad pad(shapeWith(true, true));
    QVERIFY(pad.isAttached());
    QTRY_VERIFY(panelValueLabel(window_->body(), 0, QStringLiteral("y")));
    QTRY_COMPARE(pad.lights(), QList<QColor> {PadFeedback::colourOf(Connection::LoggedIn, false)});

    window_->server().clearReceived();
    QVERIFY(press(pad, true));
    QTRY_VERIFY(window_->server().messageLines().contains("Vexlor>Marker Here"));
    QVERIFY(press(pad, false));
    QVERIFY(pad.rumbles().isEmpty());

    // The node refuses what the press sent: a short pulse.
    window_->server().sendLine("Marker>Vexlor @Here Er: Busy.");
    QTRY_COMPARE(pad.startedRumbles().size(), 1);
    QCOMPARE(pad.startedRumbles().at(0).low, PadFeedback::shortLow);
    QCOMPARE(pad.startedRumbles().at(0).high, PadFeedback::shortHigh);
    QVERIFY(logMessages(window_->body()).contains(QStringLiteral("Marker refused Here: Busy.")));
    // A reply that is no refusal says nothing.
    window_->server().sendLine("Marker>Vexlor @Here Ok:");

    window_->server().sendLine("Scan1>Vexlor Lock scan 7");
    QTRY_COMPARE(pad.lights().constLast(), PadFeedback::colourOf(Connection::LoggedIn, true));
    QCOMPARE(pad.startedRumbles().size(), 1);
    QVERIFY(press(pad, true));
    QTRY_COMPARE(pad.startedRumbles().size(), 2);
    QCOMPARE(pad.startedRumbles().at(1).low, PadFeedback::longLow);
    QCOMPARE(pad.startedRumbles().at(1).high, PadFeedback::longHigh);
    QVERIFY(press(pad, false));
    window_->server().sendLine("Scan1>Vexlor Unlock");
    QTRY_COMPARE(pad.lights().constLast(), PadFeedback::colourOf(Connection::LoggedIn, false));

    // The server ends every connection before the log-in: the retries show, and a press cannot
    // go out.
    window_->server().setMisbehaviour(StarsServer::Misbehaviour::CloseAfterChallenge);
    window_->server().closeClients();
    QTRY_VERIFY(!window_->body().stars_->client()->isConnected());
    QTRY_COMPARE(pad.lights().constLast(), PadFeedback::colourOf(Connection::Retrying, false));
    const qsizetype pulsesBefore = pad.startedRumbles().size();
    QVERIFY(press(pad, true));
    QTRY_COMPARE(pad.startedRumbles().size(), pulsesBefore + 1);
    QCOMPARE(pad.startedRumbles().constLast().low, PadFeedback::shortLow);
    QCOMPARE(pad.startedRumbles().constLast().high, PadFeedback::shortHigh);
    // A release sets nothing off, so it says nothing.
    QVERIFY(press(pad, false));
    QCOMPARE(pad.startedRumbles().size(), pulsesBefore + 1);

    // Disconnect stops the retries: no connection, and none on its way.
    window_->body().stars_->connectB->click();
    QTRY_COMPARE(pad.lights().constLast(), PadFeedback::colourOf(Connection::Disconnected, false));
    window_->closeWindow();
    QCOMPARE(pad.lights().constLast(), QColor(Qt::black));
}

// Only PAD_FEEDBACK on makes the controllers answer.
void tst_PadFeedback::windowKey_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("answers");

    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("off") << QByteArray("PAD_FEEDBACK off\n") << false;
    QTest::newRow("misspelt") << QByteArray("PAD_FEEDBACK onn\n") << false;
    QTest::newRow("on in capitals") << QByteArray("PAD_FEEDBACK ON\n") << true;
    // SDL then ends a rumble from the poll thread.
    QTest::newRow("on, polled from a thread of its own")
        << QByteArray("PAD_FEEDBACK on\nPoll_Interval 1\n") << true;
    QTest::newRow("the last line counts")
        << QByteArray("PAD_FEEDBACK off\nPAD_FEEDBACK on\n") << true;
}

void tst_PadFeedback::windowKey()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, answers);

    QVERIFY(startWindow(line));
    VirtualGamepad pad(shapeWith(true, true));
    QVERIFY(pad.isAttached());
    QTRY_VERIFY(panelValueLabel(window_->body(), 0, QStringLiteral("y")));
    window_->server().sendLine("Scan1>Vexlor Lock scan");
    QTRY_VERIFY(logMessages(window_->body()).contains(QStringLiteral("Locked by Scan1: scan")));
    QVERIFY(press(pad, true));
    QTRY_VERIFY(logMessages(window_->body())
                    .contains(QStringLiteral("Stars: Marker Here (not sent: locked by Scan1)")));
    QVERIFY(press(pad, false));
    // The pulse ends by itself, whichever thread polls.
    if (answers)
        QTRY_COMPARE_WITH_TIMEOUT(pad.rumbles().size(), 2, 10000);
    window_->closeWindow();
    QCOMPARE(!pad.rumbles().isEmpty(), answers);
    QCOMPARE(!pad.lights().isEmpty(), answers);
}

QTEST_MAIN(tst_PadFeedback)
#include "tst_padfeedback.moc"
