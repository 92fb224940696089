// The controllers' power: what the caption says and what the log warns of, with SDL's virtual
// controllers (which report no power of their own: the battery events are pushed into SDL's
// queue as a controller's driver would send them), from the pump alone and in the real main
// window against a STARS-like server on the loopback address.
#include "feedback/padfeedback.h"
#include "feedback/powerwatch.h"
#include "input/pad.h"
#include "input/pads.h"
#include "input/sdl3c.h"
#include "mapping/body.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tests/windowfixture.h"

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <SDL3/SDL.h>
#include <memory>

namespace {

// What SDL's driver sends when a controller's power changes.
bool pushBattery(quint32 pad, SDL_PowerState state, int percent)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_JOYSTICK_BATTERY_UPDATED;
    event.jbattery.timestamp = SDL_GetTicksNS();
    event.jbattery.which = pad;
    event.jbattery.state = state;
    event.jbattery.percent = percent;
    return SDL_PushEvent(&event);
}

// A step of a table: "19" on its battery at 19%, "charging 10", "wired", "battery ?".
bool pushStep(quint32 pad, const QString &step)
{
    bool isNumber = false;
    const int percent = step.toInt(&isNumber);
    if (isNumber)
        return pushBattery(pad, SDL_POWERSTATE_ON_BATTERY, percent);
    if (step.startsWith(QLatin1String("charging ")))
        return pushBattery(pad, SDL_POWERSTATE_CHARGING, step.section(u' ', 1).toInt());
    if (step == QLatin1String("wired"))
        return pushBattery(pad, SDL_POWERSTATE_NO_BATTERY, -1);
    if (step == QLatin1String("battery ?"))
        return pushBattery(pad, SDL_POWERSTATE_ON_BATTERY, -1);
    return false;
}

QLabel *captionOf(const Pad &pad)
{
    const auto *grid = qobject_cast<QGridLayout *>(pad.frame()->layout());
    const QLayoutItem *item = grid ? grid->itemAtPosition(0, 0) : nullptr;
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

// The caption as it reads without the power.
QString plainCaption(const Pad &pad)
{
    return QStringLiteral("%1 (%2 : %3)").arg(pad.ctrlId(), pad.name(), pad.info());
}

QString withPower(const Pad &pad, const QString &power)
{
    return plainCaption(pad) + QStringLiteral(" \u2014 ") + power;
}

// A log line as "orange: text" or "red: text"; any other colour by its name.
QString coloured(const QList<QVariant> &arguments)
{
    const auto colour = arguments.at(1).value<QColor>();
    const QString name = colour == PowerWatch::lowColour ? QStringLiteral("orange")
        : colour == PowerWatch::almostEmptyColour        ? QStringLiteral("red")
                                                         : colour.name();
    return name + QStringLiteral(": ") + arguments.at(0).toString();
}

QStringList colouredLines(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &arguments : spy)
        lines.append(coloured(arguments));
    return lines;
}

// A pump with the watch beside it, as the main window holds them.
struct Rig
{
    explicit Rig(bool watched = true)
    {
        watch.setEnabled(watched);
        pump.setCatalogues(controllers, buttons);
    }
    [[nodiscard]] Pad *open(const VirtualGamepad &pad) { return pad.openedBy(pump); }
    // Pushes the step and lets the pump take it.
    [[nodiscard]] bool step(const VirtualGamepad &pad, const QString &step)
    {
        if (!pushStep(pad.instanceId(), step))
            return false;
        VirtualGamepad::pump(pump);
        return true;
    }

    ButtonCatalogue buttons;
    ControllerCatalogue controllers;
    SDL3c pump;
    PadFeedback feedback {pump.pads()};
    PowerWatch watch {pump, feedback};
    QSignalSpy logged {&watch, &PowerWatch::log};
};

} // namespace

class tst_PadPower : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void captionAtConnection();
    void captionFollowsThePower_data();
    void captionFollowsThePower();
    void warnings_data();
    void warnings();
    void almostEmptyRumbles_data();
    void almostEmptyRumbles();
    void switchedOffChangesNothing();
    void warningsPerController();

    void window_data();
    void window();
};

void tst_PadPower::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
}

// SDL knows nothing of a virtual controller's power when it connects, and the caption says so.
void tst_PadPower::captionAtConnection()
{
    Rig rig;
    QSignalSpy changed(&rig.pump.pads(), &Pads::powerChanged);
    VirtualGamepad virtualPad;
    const Pad *pad = rig.open(virtualPad);
    QVERIFY(pad);
    QVERIFY(pad->power());
    QCOMPARE(captionOf(*pad)->text(), withPower(*pad, QStringLiteral("power unknown")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<const Pad *>(), pad);
    QVERIFY(rig.logged.isEmpty());
    // The same state again is no change.
    QVERIFY(pushBattery(virtualPad.instanceId(), SDL_POWERSTATE_UNKNOWN, -1));
    VirtualGamepad::pump(rig.pump);
    QCOMPARE(changed.size(), 1);
}

// The caption says wired or the battery's level, and wireless or wired; a screen reader reads
// the same as the caption's name, and the power as its description.
void tst_PadPower::captionFollowsThePower_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("power");

    QTest::newRow("on its battery at 19%") << "19"
                                           << "wireless, battery 19%";
    QTest::newRow("on its battery at 4%") << "4"
                                          << "wireless, battery 4%";
    QTest::newRow("full") << "100"
                          << "wireless, battery 100%";
    QTest::newRow("a wired pad without a battery") << "wired"
                                                   << "wired";
    QTest::newRow("charging on a cable") << "charging 40"
                                         << "wired, charging, 40%";
    QTest::newRow("on its battery, no level said") << "battery ?"
                                                   << "wireless, battery level unknown";
    QTest::newRow("a level beyond 100%") << "150"
                                         << "wireless, battery level unknown";
}

void tst_PadPower::captionFollowsThePower()
{
    QFETCH(QString, step);
    QFETCH(QString, power);

    Rig rig;
    VirtualGamepad virtualPad;
    const Pad *pad = rig.open(virtualPad);
    QVERIFY(pad);
    QVERIFY(rig.step(virtualPad, step));
    QLabel *caption = captionOf(*pad);
    QCOMPARE(caption->text(), withPower(*pad, power));
    QVERIFY2(caption->toolTip().contains(QStringLiteral("Power: ") + power),
             qPrintable(caption->toolTip()));
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(caption);
    QVERIFY(reader);
    QCOMPARE(reader->text(QAccessible::Name), withPower(*pad, power));
    QCOMPARE(reader->text(QAccessible::Description), QStringLiteral("Power: ") + power);

    // A charged battery on its cable, then back on the battery: each change shows.
    QVERIFY(pushBattery(virtualPad.instanceId(), SDL_POWERSTATE_CHARGED, 100));
    VirtualGamepad::pump(rig.pump);
    QCOMPARE(caption->text(), withPower(*pad, QStringLiteral("wired, battery full")));
    QVERIFY(rig.step(virtualPad, QStringLiteral("55")));
    QCOMPARE(caption->text(), withPower(*pad, QStringLiteral("wireless, battery 55%")));
}

// A level at or below 20% is said once in orange, at or below 5% once in red; a pad back above
// 20% or on a cable is warned again when it falls.
void tst_PadPower::warnings_data()
{
    QTest::addColumn<QStringList>("steps");
    // "orange: N" or "red: N", N the level in the line.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("19% once in orange")
        << QStringList {"60", "19", "18", "17"} << QStringList {"orange: 19"};
    QTest::newRow("19% then 4% in red")
        << QStringList {"19", "4", "3", "1"} << QStringList {"orange: 19", "red: 4"};
    QTest::newRow("straight to 4%: red alone") << QStringList {"4"} << QStringList {"red: 4"};
    QTest::newRow("20% and 5% are the bounds")
        << QStringList {"21", "20", "6", "5"} << QStringList {"orange: 20", "red: 5"};
    QTest::newRow("a level that rises again is warned again when it falls")
        << QStringList {"19", "50", "18"} << QStringList {"orange: 19", "orange: 18"};
    QTest::newRow("rising but still low says nothing")
        << QStringList {"4", "15", "4", "21", "4"} << QStringList {"red: 4", "red: 4"};
    QTest::newRow("a cable starts over")
        << QStringList {"4", "charging 10", "wired", "4"} << QStringList {"red: 4", "red: 4"};
    QTest::newRow("a pad on a cable is never warned")
        << QStringList {"wired", "charging 3", "charging 19"} << QStringList {};
    QTest::newRow("a level not said is no warning") << QStringList {"battery ?"} << QStringList {};
}

void tst_PadPower::warnings()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    Rig rig;
    VirtualGamepad virtualPad;
    const Pad *pad = rig.open(virtualPad);
    QVERIFY(pad);
    for (const QString &step : std::as_const(steps))
        QVERIFY2(rig.step(virtualPad, step), qPrintable(step));

    QStringList lines;
    for (const QString &line : std::as_const(expected)) {
        const QString colour = line.section(QStringLiteral(": "), 0, 0);
        const QString level = line.section(QStringLiteral(": "), 1);
        const QString what = colour == QLatin1String("red") ? QStringLiteral("battery almost empty")
                                                            : QStringLiteral("battery low");
        lines.append(QStringLiteral("%1: [%2] : Controller %3 [%4] %5: %6%")
                         .arg(colour, QString::number(pad->instanceId()), pad->ctrlId(),
                              pad->name(), what, level));
    }
    QCOMPARE(colouredLines(rig.logged), lines);
}

// An almost empty battery rumbles long, once, when PAD_FEEDBACK is on; a low one does not.
void tst_PadPower::almostEmptyRumbles_data()
{
    QTest::addColumn<bool>("feedback");

    QTest::newRow("feedback on") << true;
    QTest::newRow("feedback off") << false;
}

void tst_PadPower::almostEmptyRumbles()
{
    QFETCH(bool, feedback);

    Rig rig;
    rig.feedback.setEnabled(feedback);
    // Its polls end the rumble when its time is up.
    rig.pump.start();
    VirtualGamepad::Shape shape;
    shape.name = QStringLiteral("Power Pad with a motor");
    shape.rumble = true;
    VirtualGamepad virtualPad(shape);
    QVERIFY(rig.open(virtualPad));
    QVERIFY(rig.step(virtualPad, QStringLiteral("19")));
    QVERIFY(virtualPad.rumbles().isEmpty());
    QVERIFY(rig.step(virtualPad, QStringLiteral("4")));
    QVERIFY(rig.step(virtualPad, QStringLiteral("3")));
    QCOMPARE(rig.logged.size(), 2);
    if (!feedback) {
        QVERIFY(virtualPad.rumbles().isEmpty());
        return;
    }
    QCOMPARE(virtualPad.startedRumbles().size(), 1);
    QCOMPARE(virtualPad.startedRumbles().at(0).low, PadFeedback::longLow);
    QCOMPARE(virtualPad.startedRumbles().at(0).high, PadFeedback::longHigh);
    QTRY_COMPARE_WITH_TIMEOUT(virtualPad.rumbles().size(), 2, 10000);
    const qint64 lasted = virtualPad.rumbles().at(1).at - virtualPad.startedRumbles().at(0).at;
    QVERIFY2(lasted >= PadFeedback::longPulse.count() - 1,
             qPrintable(QStringLiteral("ended after %1 ms").arg(lasted)));
}

// Off, the caption reads as it always has and nothing is said, whatever SDL reports.
void tst_PadPower::switchedOffChangesNothing()
{
    Rig rig(false);
    rig.feedback.setEnabled(true);
    QSignalSpy changed(&rig.pump.pads(), &Pads::powerChanged);
    VirtualGamepad virtualPad;
    const Pad *pad = rig.open(virtualPad);
    QVERIFY(pad);
    for (const QString step : {"19", "4", "wired"})
        QVERIFY(rig.step(virtualPad, step));
    QCOMPARE(captionOf(*pad)->text(), plainCaption(*pad));
    QCOMPARE(captionOf(*pad)->accessibleDescription(), QString());
    QVERIFY(!pad->power());
    QVERIFY(changed.isEmpty());
    QVERIFY(rig.logged.isEmpty());
}

// Each controller is warned for its own battery; one that comes back is a new controller to SDL
// and is warned anew.
void tst_PadPower::warningsPerController()
{
    Rig rig;
    VirtualGamepad first;
    auto second = std::make_unique<VirtualGamepad>(QStringLiteral("Other Power Pad"));
    QVERIFY(rig.open(first));
    const Pad *secondPad = rig.open(*second);
    QVERIFY(secondPad);
    const QString secondCaption = plainCaption(*secondPad);
    QVERIFY(rig.step(first, QStringLiteral("19")));
    QVERIFY(rig.step(*second, QStringLiteral("80")));
    QCOMPARE(rig.logged.size(), 1);
    QVERIFY(
        rig.logged.at(0).at(0).toString().contains(QStringLiteral("[%1]").arg(first.instanceId())));
    QCOMPARE(captionOf(*secondPad)->text(),
             secondCaption + QStringLiteral(" \u2014 wireless, battery 80%"));
    QVERIFY(rig.step(*second, QStringLiteral("18")));
    QCOMPARE(rig.logged.size(), 2);
    QVERIFY(rig.logged.at(1).at(0).toString().contains(
        QStringLiteral("[%1]").arg(second->instanceId())));

    second.reset();
    QTRY_VERIFY([&] {
        VirtualGamepad::pump(rig.pump);
        return rig.pump.pads().count() == 1;
    }());
    VirtualGamepad again(QStringLiteral("Other Power Pad"));
    QVERIFY(rig.open(again));
    QVERIFY(rig.step(again, QStringLiteral("18")));
    QCOMPARE(rig.logged.size(), 3);
    QVERIFY(
        rig.logged.at(2).at(0).toString().contains(QStringLiteral("[%1]").arg(again.instanceId())));
}

void tst_PadPower::window_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("watched");

    QTest::newRow("absent") << QByteArray() << false;
    QTest::newRow("off") << QByteArray("PAD_POWER off\n") << false;
    QTest::newRow("misspelt") << QByteArray("PAD_POWER onn\n") << false;
    QTest::newRow("on") << QByteArray("PAD_POWER on\n") << true;
    QTest::newRow("on, polled from a thread of its own")
        << QByteArray("PAD_POWER On\nPoll_Interval 1\n") << true;
}

// The whole road in the window, with PAD_FEEDBACK on: the caption follows the battery, the log
// warns at 19% and at 4%, and the pad rumbles long at 4%; nothing of it without PAD_POWER on.
void tst_PadPower::window()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, watched);

    WindowFixture fixture;
    QVERIFY(fixture.isReady());
    QVERIFY(
        fixture.startWindow("CONTROLLER C1 \"*\" \"*\"\nBUTTON B_Y y Y\nPAD_FEEDBACK on\n" + line));
    QSignalSpy logged(&fixture.body(), &Body::log);
    VirtualGamepad::Shape shape;
    shape.name = QStringLiteral("Window Power Pad");
    shape.rumble = true;
    VirtualGamepad pad(shape);
    QVERIFY(pad.isAttached());
    QTRY_VERIFY(panelValueLabel(fixture.body(), 0, QStringLiteral("y")));
    const auto caption = [&fixture]() -> QLabel * {
        for (QLabel *label : fixture.body().findChildren<QLabel *>()) {
            if (label->text().startsWith(QLatin1String("C1 (Window Power Pad : ")))
                return label;
        }
        return nullptr;
    };
    QVERIFY(caption());
    const QString plain = caption()->text().section(QStringLiteral(" \u2014 "), 0, 0);
    QCOMPARE(caption()->text(), watched ? plain + QStringLiteral(" \u2014 power unknown") : plain);

    const QString id = QString::number(pad.instanceId());
    const QString low
        = QStringLiteral("[%1] : Controller C1 [Window Power Pad] battery low: 19%").arg(id);
    const QString empty
        = QStringLiteral("[%1] : Controller C1 [Window Power Pad] battery almost empty: 4%")
              .arg(id);
    QVERIFY(pushBattery(pad.instanceId(), SDL_POWERSTATE_ON_BATTERY, 19));
    if (watched) {
        QTRY_VERIFY(logMessages(fixture.body()).contains(low));
        QCOMPARE(caption()->text(), plain + QStringLiteral(" \u2014 wireless, battery 19%"));
    }
    QVERIFY(pushBattery(pad.instanceId(), SDL_POWERSTATE_ON_BATTERY, 4));
    if (watched) {
        QTRY_VERIFY(logMessages(fixture.body()).contains(empty));
        QCOMPARE(caption()->text(), plain + QStringLiteral(" \u2014 wireless, battery 4%"));
        QCOMPARE(colouredLines(logged).filter(QStringLiteral("battery")),
                 (QStringList {QStringLiteral("orange: ") + low, QStringLiteral("red: ") + empty}));
        QTRY_COMPARE(pad.startedRumbles().size(), 1);
        QCOMPARE(pad.startedRumbles().at(0).low, PadFeedback::longLow);
        return;
    }
    // Something the window does see after the pushes shows they were taken and passed over.
    QVERIFY(fixture.press(pad, 3, QStringLiteral("y"), true));
    QCOMPARE(caption()->text(), plain);
    QVERIFY(colouredLines(logged).filter(QStringLiteral("battery")).isEmpty());
    QVERIFY(pad.rumbles().isEmpty());
}

QTEST_MAIN(tst_PadPower)
#include "tst_padpower.moc"
