// The main window's "Stop all" button against a STARS-like server on the loopback address: by
// click, by its shortcut from any field and by the keyboard, locked or not, every jog's stop
// reaches the server.
#include "mapping/body.h"
#include "motion/stopallbutton.h"
#include "stars/stars.h"
#include "tests/panelprobe.h"
#include "tests/servedbody.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTranslator>
#include <cmath>
#include <memory>

namespace {

constexpr int leftX = 0;

// Two jogs on one controller; Scan1 may lock the panel.
const QByteArray jogLines = "CONTROLLER C1 \"*\" \"*\"\n"
                            "BUTTON A_LX leftx \"Left X\"\n"
                            "BUTTON A_LY lefty \"Left Y\"\n"
                            "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000\n"
                            "JOG J2 \"Z jog\" C1 A_LY Stage2Z \"MoveAt {value}\" Halt max=10\n"
                            "REMOTE_LOCK Scan1\n";

// Both stops are expected although stopsEveryJog moves just the X axis: a jog at rest is stopped
// too. The two jogs use different stop words, Stop and Halt, so a stop built from one shared word
// would not match. The order is that of the JOG lines above.
const QList<QByteArray> everyStop {"Vexlor>Stage2X Stop", "Vexlor>Stage2Z Halt"};

enum class Trigger { Click, ShortcutInAField, ShortcutOnTheLog, SpaceOnTheButton };

} // namespace

// QTest::addColumn and QFETCH need Trigger as a metatype. The macro has to stand at global scope,
// which is why it comes after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Trigger)

class tst_StopAll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shownWhenSomethingMoves_data();
    void shownWhenSomethingMoves();
    void stopsEveryJog_data();
    void stopsEveryJog();
    void saysItStopsDrivesToo_data();
    void saysItStopsDrivesToo();

private:
    void startWith(const QByteArray &config);
    // Null when the window has no such button. It looks through body_, so startWith() must have
    // succeeded first.
    [[nodiscard]] StopAllButton *button() const { return body_->findChild<StopAllButton *>(); }
    [[nodiscard]] QList<QByteArray> received() const { return server_->nodeLines(); }
    // What reached the server by the time the panel answers a request sent now, the answer
    // left out.
    [[nodiscard]] QList<QByteArray> afterARoundTrip() const;

    // Owns the window and the server. body_ and server_ point into it, so they are valid from a
    // successful startWith() until cleanup() resets this.
    std::unique_ptr<ServedBody> served_;
    Body *body_ = nullptr;
    StarsServer *server_ = nullptr;
};

void tst_StopAll::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
}

void tst_StopAll::init()
{
    // QtTest runs init() before each data row, so every row gets its own window, server and log,
    // with nothing left over from the row before.
    served_ = std::make_unique<ServedBody>();
    QVERIFY(served_->isValid());
}

void tst_StopAll::cleanup()
{
    served_.reset();
}

void tst_StopAll::startWith(const QByteArray &config)
{
    // A failed QVERIFY2 returns from this function alone, leaving body_ and server_ not set for
    // this row. Callers therefore check currentTestFailed() before they touch either pointer.
    QVERIFY2(served_->start(config), "no log-in within 5 s");
    body_ = &served_->body();
    server_ = &served_->server();
}

void tst_StopAll::shownWhenSomethingMoves_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("shown");

    QTest::newRow("jogs") << jogLines << true;
    QTest::newRow("one jog among actions")
        << QByteArray("CONTROLLER C1 \"*\" \"*\"\nBUTTON A_LX leftx X\nACTION A1 a Node Cmd\n"
                      "JOG J1 x C1 A_LX Stage2X \"MoveAt {value}\" Stop max=100\n")
        << true;
    // The second action carries --StopAll, which by itself must not bring up the button: it takes
    // a jog to do that.
    QTest::newRow("actions only") << QByteArray("ACTION A1 a Node Cmd\nACTION Est s --StopAll\n")
                                  << false;
    // The JOG line names a controller that no CONTROLLER line declares, so it must not count as a
    // jog.
    QTest::newRow("a JOG line that is not taken")
        << QByteArray("JOG J1 x NoSuchController A_LX Stage2X \"MoveAt {value}\" Stop\n") << false;
}

// Red, in the strip with the table buttons, saying its shortcut to the eye and to a screen
// reader; without anything that moves there is no button, and the key sends nothing.
void tst_StopAll::shownWhenSomethingMoves()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, shown);
    startWith(config);
    if (QTest::currentTestFailed())
        return;

    StopAllButton *stop = button();
    if (!shown) {
        // Either outcome passes: no button was created, or there is one that is hidden.
        QVERIFY(!stop || !stop->isVisible());
        body_->activateWindow();
        // Qt delivers shortcuts to the active window, so without this wait a silent Escape would
        // prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(body_));
        QTest::keyClick(body_->stars_->hostLE, Qt::Key_Escape);
        // An empty list means something here because the answer has come back first: a stop sent
        // by Escape would have gone out ahead of it.
        QCOMPARE(afterARoundTrip(), QList<QByteArray> {});
        QVERIFY(!logMessages(*body_).contains(QStringLiteral("Stop all pressed in the window")));
        return;
    }
    QVERIFY(stop);
    QVERIFY(stop->isVisible());
    QCOMPARE(stop->text(), QStringLiteral("Stop all"));
    QCOMPARE(stop->parentWidget(), body_->frame);
    QVERIFY(stop->focusPolicy() & Qt::TabFocus);
    QVERIFY(stop->toolTip().contains(QLatin1String("Esc")));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(stop);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Stop all"));
    QVERIFY2(iface->text(QAccessible::Description).contains(QLatin1String("Shortcut: Esc")),
             qPrintable(iface->text(QAccessible::Description)));
    QVERIFY(iface->actionInterface());

    // Red as painted: the middle of its left edge's inside, clear of the text.
    const QImage painted = stop->grab().toImage();
    // The limits leave room for shading by the widget style: a red of 200, 40, 40 passes, while a
    // grey of 160, 160, 160 fails on green and blue.
    const QColor colour = painted.pixelColor(6, painted.height() / 2);
    QVERIFY2(colour.red() > 150 && colour.green() < 90 && colour.blue() < 90,
             qPrintable(colour.name()));

    // Reached with Tab from the table buttons.
    body_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(body_));
    body_->ShowActions->setFocus();
    // The bound of 20 steps ends the walk if Tab cycles without meeting the button; the comparison
    // below then fails.
    for (int step = 0; step < 20 && QApplication::focusWidget() != stop; ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), stop);
}

void tst_StopAll::stopsEveryJog_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<bool>("locked");

    QTest::newRow("click") << Trigger::Click << false;
    QTest::newRow("click, locked") << Trigger::Click << true;
    QTest::newRow("shortcut in the host field") << Trigger::ShortcutInAField << false;
    QTest::newRow("shortcut in the host field, locked") << Trigger::ShortcutInAField << true;
    QTest::newRow("shortcut on the log") << Trigger::ShortcutOnTheLog << false;
    QTest::newRow("space on the focused button") << Trigger::SpaceOnTheButton << false;
    QTest::newRow("space on the focused button, locked") << Trigger::SpaceOnTheButton << true;
}

// A jog moves; the stop of every jog reaches the server, in file order, and the log says who
// asked for it.
void tst_StopAll::stopsEveryJog()
{
    QFETCH(Trigger, trigger);
    QFETCH(bool, locked);
    startWith(jogLines);
    if (QTest::currentTestFailed())
        return;
    VirtualGamepad pad(QStringLiteral("Stop Pad"));
    QVERIFY(pad.isAttached());
    // The axis is pushed once the panel has a label for leftx, which shows that the window has
    // taken up the pad.
    QVERIFY(QTest::qWaitFor([&] { return panelValueLabel(*body_, 0, QStringLiteral("leftx")); }));
    // 0.55 * 32767 is 18021.85, rounded to 18022. With max=1000 the jog is expected to send 500,
    // not 550, so the value is not a plain share of full travel.
    QVERIFY(pad.setAxis(leftX, qint16(std::lround(0.55 * 32767))));
    QTRY_COMPARE(received(), QList<QByteArray> {"Vexlor>Stage2X MoveAt 500"});
    // The lock comes after the move has begun, so the stop is tried on a motor already running.
    // Waiting for the Ok reply makes sure the lock is in force before the trigger.
    if (locked) {
        server_->sendLine("Scan1>Vexlor Lock scan running");
        QTRY_VERIFY(received().contains("Vexlor>Scan1 @Lock Ok:"));
    }
    QTRY_VERIFY(body_->stars_->client()->isConnected());
    // Drops the MoveAt and the lock reply, so that the exact comparison with everyStop covers just
    // what the trigger causes.
    server_->clearReceived();

    StopAllButton *stop = button();
    QVERIFY(stop);
    body_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(body_));
    // Kept to show that Escape pressed in the host field leaves its text unchanged.
    const QString host = body_->stars_->hostLE->text();
    switch (trigger) {
    case Trigger::Click:
        QTest::mouseClick(stop, Qt::LeftButton);
        break;
    case Trigger::ShortcutInAField:
        body_->stars_->hostLE->setFocus();
        QTest::keyClick(body_->stars_->hostLE, Qt::Key_Escape);
        break;
    case Trigger::ShortcutOnTheLog:
        body_->logA_->LogDisp->setFocus();
        QTest::keyClick(body_->logA_->LogDisp, Qt::Key_Escape);
        break;
    case Trigger::SpaceOnTheButton:
        stop->setFocus();
        QTest::keyClick(stop, Qt::Key_Space);
        break;
    }
    QTRY_COMPARE(received(), everyStop);
    QCOMPARE(body_->stars_->hostLE->text(), host);

    const QStringList logged = logMessages(*body_);
    // The last match is the press made by this row; -1 means it was not logged. With the press at
    // index 7, the check below reads entries 8 and 9, which must be the two stops in order.
    const qsizetype pressed = logged.lastIndexOf(QStringLiteral("Stop all pressed in the window"));
    QVERIFY2(pressed >= 0, qPrintable(logged.join(u'\n')));
    QCOMPARE(logged.mid(pressed + 1, 2),
             (QStringList {"Stars: Stage2X Stop", "Stars: Stage2Z Halt"}));
    // Once: by the answer to a later request, nothing else went out.
    QCOMPARE(afterARoundTrip(), everyStop);
}

QList<QByteArray> tst_StopAll::afterARoundTrip() const
{
    server_->sendLine("Term1>Vexlor IsBusy");
    const QByteArray answer = "Vexlor>Term1 @IsBusy 0";
    // The result is not needed: after a timeout the answer is missing from the list, and
    // removeOne() below notices that.
    [[maybe_unused]] const bool answered
        = QTest::qWaitFor([&] { return received().contains(answer); });
    QList<QByteArray> lines = received();
    return lines.removeOne(answer) ? lines : QList<QByteArray> {"no answer to IsBusy"};
}

void tst_StopAll::saysItStopsDrivesToo_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("said");
    QTest::newRow("English") << false << QStringLiteral("every jog and every drive");
    QTest::newRow("Japanese") << true << QStringLiteral("すべてのジョグとドライブ");
}

// The button stops the drives as well as the jogs: its tooltip and description say both.
void tst_StopAll::saysItStopsDrivesToo()
{
    QFETCH(bool, japanese);
    QFETCH(QString, said);
    QTranslator translator;
    if (japanese) {
        // Loading from the resource path also checks that the Japanese translation is built into
        // the test program.
        QVERIFY(translator.load(QStringLiteral(":/Vexlor_ja_JP.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // Built while the translator is installed, so its texts are made in the language under test.
    // The English row installs none and gets the source strings.
    const StopAllButton stop;
    QCoreApplication::removeTranslator(&translator);
    QVERIFY2(stop.toolTip().contains(said), qPrintable(stop.toolTip()));
    QVERIFY2(stop.accessibleDescription().contains(said), qPrintable(stop.accessibleDescription()));
}

QTEST_MAIN(tst_StopAll)
#include "tst_stopall.moc"
