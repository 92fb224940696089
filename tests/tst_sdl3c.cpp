/*
 * Drives an SDL3c pump with virtual controllers and hand-made SDL events, and checks the signals
 * it emits and the state its pads hold afterwards. A test builds a Rig, attaches controllers or
 * pushes events, lets the pump take them and then compares what the spies recorded. Some tests
 * pump by hand and can compare at once; others call start() and wait for a signal while the event
 * loop runs. The tests run once for each global poll interval, which init() stores before the Rig
 * is built. SDL and its event queue are shared by the whole process, so the order in which pumps
 * and controllers are built and destroyed matters.
 */
#include "app/configstore.h"
#include "input/axis.h"
#include "input/button.h"
#include "input/pad.h"
#include "input/sdl3c.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "virtualgamepad.h"

#include <QGridLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <SDL3/SDL.h>
#include <memory>

namespace {

// These numbers serve both as SDL's axis and button numbers in events and as the indexes passed to
// Pad::axis() and Pad::button().
constexpr int leftx = 0;
constexpr int lefty = 1;
constexpr int lefttrigger = 4;
constexpr int buttonA = 0;
constexpr int buttonB = 1;
constexpr int buttonY = 3;

// Both lines accept any name and any info string, so ids are handed out in line order: CTRL3, then
// CTRL4, then "No Match" for a third controller.
const QStringList twoCatchAllLines
    = {QStringLiteral(R"(CTRL3 "*" "*")"), QStringLiteral(R"(CTRL4 "*" "*")")};

// The poll interval of every pump a test builds: each test runs with the GUI thread's timer and
// with the poll thread.
int pollInterval = SDL3c::defaultPollInterval;

// A pump with its catalogues and spies on every signal, as the main window would hold it.
struct Rig
{
    // The catalogues are loaded and handed over before the pump is polled, because a controller
    // gets its id and its element entries from them. Only "a", "leftx" and "lefttrigger" have a
    // BUTTON line here; elementWithoutButtonEntry() relies on button B having none.
    explicit Rig(const QStringList &controllerLines = twoCatchAllLines)
    {
        pump.setPollInterval(pollInterval);
        ConfigStore store;
        const QStringList buttonLines
            = {QStringLiteral(R"(B_A "a" "A")"), QStringLiteral(R"(L_X "leftx" "Left stick")"),
               QStringLiteral(R"(L_T "lefttrigger" "Left trigger")")};
        // The first word is the key, and the whole line, key included, is the value: B_A is stored
        // with the text B_A "a" "A".
        for (const QString &line : buttonLines)
            store.set(QStringLiteral("BUTTON"), line.section(QLatin1Char(' '), 0, 0), line);
        for (const QString &line : controllerLines)
            store.set(QStringLiteral("CONTROLLER"), line.section(QLatin1Char(' '), 0, 0), line);
        buttons.load(store);
        controllers.load(store);
        pump.setCatalogues(controllers, buttons);
    }

    // The pad SDL knows under this instance id, once the pump has opened it.
    [[nodiscard]] Pad *pad(const VirtualGamepad &virtualPad) const
    {
        // The lookup goes by SDL's instance id, which is new at each attachment, so a controller
        // plugged in again is not mistaken for its earlier self.
        return pump.pads().find(virtualPad.instanceId());
    }

    [[nodiscard]] QStringList logLines() const
    {
        QStringList lines;
        // Argument 0 of a log signal is the text; argument 1 is the colour, which tests read from
        // the spy directly.
        for (const QList<QVariant> &arguments : logs)
            lines.append(arguments.at(0).toString());
        return lines;
    }

    ButtonCatalogue buttons;
    ControllerCatalogue controllers;
    // Members are built in the order of declaration and destroyed in reverse, so the pump must
    // stay above the spies that connect to it and below the catalogues, which outlive it. The
    // spies are in place before the constructor body runs.
    SDL3c pump;
    QSignalSpy logs {&pump, &SDL3c::log};
    QSignalSpy connected {&pump, &SDL3c::padConnected};
    QSignalSpy disconnected {&pump, &SDL3c::padDisconnected};
    QSignalSpy buttonChanges {&pump, &SDL3c::buttonChanged};
    QSignalSpy axisChanges {&pump, &SDL3c::axisChanged};
    QSignalSpy statChanges {&pump, &SDL3c::statChanged};
    QSignalSpy quits {&pump, &SDL3c::quitSignalReceived};
};

// Lets the pump take everything SDL has queued.
void pump(Rig &rig)
{
    VirtualGamepad::pump(rig.pump);
}

// Puts an event straight into SDL's queue without moving the virtual controller, which lets a test
// repeat a value, contradict the event type or name a controller that does not exist. Value is the
// raw position for axis motion and the pressed flag otherwise; types other than axis motion are
// filled in as button events. Returns false if SDL does not queue the event.
bool pushGamepadEvent(Uint32 type, quint32 instanceId, int element, int value)
{
    SDL_Event event;
    // The event is a union on the stack, so the fields not set below would otherwise hold leftover
    // bytes.
    SDL_zero(event);
    event.type = type;
    if (type == SDL_EVENT_GAMEPAD_AXIS_MOTION) {
        event.gaxis.which = instanceId;
        event.gaxis.axis = Uint8(element);
        event.gaxis.value = Sint16(value);
    } else {
        event.gbutton.which = instanceId;
        event.gbutton.button = Uint8(element);
        event.gbutton.down = value != 0;
    }
    return SDL_PushEvent(&event);
}

QString connectedLine(quint32 id, const QString &name)
{
    // The name goes in last, so a "%1" inside a controller's name would stay as it is and not be
    // replaced by the id.
    return QStringLiteral("[%1] : Controller [%2] Connected").arg(id).arg(name);
}

QString disconnectedLine(quint32 id)
{
    return QStringLiteral("[%1] : Controller Disconnected").arg(id);
}

// SDL calls this as an event is added to the queue, before the pump takes it. SDL ignores the
// result of a watch, so returning true does not affect the event.
bool countAdded(void *userdata, SDL_Event *event)
{
    if (event->type == SDL_EVENT_GAMEPAD_ADDED)
        ++*static_cast<int *>(userdata);
    return true;
}

} // namespace

// Qt Test runs the slots in this order, each once per global row. A test with its own table runs
// for each pair of rows, so the six rows of axisReadings() make twelve runs.
class tst_SDL3c : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void signalsInOrder();
    void connectAndDisconnect();
    void controllerReportedTwiceOpensOnce();
    void ctrlIdAssignment_data();
    void ctrlIdAssignment();
    void ctrlIdFreedByUnplugging();
    void infoStringAndCaption();
    void axisReadings_data();
    void axisReadings();
    void buttonsFollowTheEventType();
    void burstHandlersAroundEachPoll();
    void repeatedValuesEmitNothing();
    void unknownControllersAndElementsEmitNothing();
    void statChangedCarriesTheNewState();
    void elementWithoutButtonEntry();
    void controllerWithFewerElements();
    void unplugOneOfTwo();
    void quitEvent();
    void startAgainKeepsPolling();
    void failedStartIsSaidOnce();
    void pumpRebuiltWhileOldControllersAwaitDeletion();
};

void tst_SDL3c::initTestCase()
{
    // The hints have to be set before the first Rig starts SDL, so this is done once ahead of the
    // tests.
    VirtualGamepad::setHeadlessHints();
}

void tst_SDL3c::initTestCase_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("timer, 10 ms") << SDL3c::defaultPollInterval;
    QTest::newRow("poll thread, 1 ms") << 1;
}

void tst_SDL3c::init()
{
    // The pattern matches any text, so a single Qt warning fails the test. Qt Test drops such
    // patterns after each test function, hence the call in init().
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QFETCH_GLOBAL(int, interval);
    // Rig's constructor reads this variable, so it must be set before the test body builds its
    // first pump.
    pollInterval = interval;
}

void tst_SDL3c::cleanup()
{
    // Runs the deletions still pending for all objects, so pads and panels of one test do not
    // linger into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pins the order and access of the methods in the meta-object. The log signal stands there twice
// because moc adds a second entry for its default argument. A new signal or slot in SDL3c needs a
// place in this list, and the indexes 8 and 9 below may move with it.
void tst_SDL3c::signalsInOrder()
{
    const QMetaObject &meta = SDL3c::staticMetaObject;
    const QList<QByteArray> expected = {
        "log(QString,QColor)", "log(QString)",    "quitSignalReceived()", "padConnected(QFrame*)",
        "padDisconnected()",   "buttonChanged()", "axisChanged()",        "statChanged(Pad*)",
        "procSDLEvents()",     "start()"};
    // methodOffset() skips the methods inherited from the base classes, leaving only SDL3c's own.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(meta.method(meta.methodOffset() + i).methodSignature(), expected.at(i));
    QCOMPARE(meta.method(meta.methodOffset() + 8).access(), QMetaMethod::Private);
    QCOMPARE(meta.method(meta.methodOffset() + 9).access(), QMetaMethod::Public);
}

void tst_SDL3c::connectAndDisconnect()
{
    Rig rig;
    rig.pump.start();
    VirtualGamepad virtualPad(QStringLiteral("Stick One"));
    QVERIFY(virtualPad.isAttached());
    const quint32 id = virtualPad.instanceId();

    // The controller is attached after start(), so it is found by the pump's own polling while
    // wait() runs the event loop.
    QVERIFY(rig.connected.wait());
    const Pad *pad = rig.pad(virtualPad);
    QVERIFY(pad);
    QCOMPARE(rig.connected.at(0).at(0).value<QFrame *>(), pad->frame());
    QCOMPARE(pad->ctrlId(), QStringLiteral("CTRL3"));
    QCOMPARE(rig.logLines(), QStringList {connectedLine(id, QStringLiteral("Stick One"))});
    QCOMPARE(rig.logs.at(0).at(1).value<QColor>(), QColor(Qt::black));
    // A QPointer turns null when the panel is deleted, which is how the end of the test sees the
    // deletion without touching freed memory.
    const QPointer<QFrame> frame = pad->frame();

    QVERIFY(virtualPad.detach());
    QVERIFY(rig.disconnected.wait());
    QCOMPARE(rig.disconnected.count(), 1);
    // The pad has already left the list when padDisconnected is seen, although its panel may still
    // exist until the deferred deletion runs.
    QCOMPARE(rig.pump.pads().count(), 0);
    QCOMPARE(rig.logLines(),
             QStringList({connectedLine(id, QStringLiteral("Stick One")), disconnectedLine(id)}));
    QCOMPARE(rig.logs.at(1).at(1).value<QColor>(), QColor(Qt::black));
    // The panel leaves when the event loop gets to its deferred deletion.
    QTRY_VERIFY(!frame);
    QCOMPARE(rig.connected.count(), 1);
}

void tst_SDL3c::controllerReportedTwiceOpensOnce()
{
    Rig rig;
    int addedReports = 0;
    // The watch is added before the controller is attached, so that it counts the first report
    // too.
    QVERIFY(SDL_AddEventWatch(countAdded, &addedReports));
    const VirtualGamepad virtualPad;
    pump(rig);
    // The watch holds the address of a local variable, so it must go before the test returns; SDL
    // finds it by the same pair of function and pointer.
    SDL_RemoveEventWatch(countAdded, &addedReports);

    // With fewer than two reports the single connection checked below would prove nothing.
    QVERIFY2(addedReports >= 2, "SDL reported the controller once: nothing to check here");
    QCOMPARE(rig.connected.count(), 1);
    QCOMPARE(rig.pump.pads().count(), 1);
    QCOMPARE(rig.logs.count(), 1);
    QCOMPARE(rig.pad(virtualPad)->ctrlId(), QStringLiteral("CTRL3"));
}

void tst_SDL3c::ctrlIdAssignment_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("ctrlIds");

    QTest::newRow("two catch-all lines, three controllers")
        << twoCatchAllLines << QStringList({"One", "Two", "Three"})
        << QStringList({"CTRL3", "CTRL4", "No Match"});
    QTest::newRow("no CONTROLLER lines")
        << QStringList() << QStringList({"One", "Two"}) << QStringList({"No Match", "No Match"});
    // "Generic Pad" fails the first pattern and falls through to ANY; "Xbox Wireless" matches the
    // first line and takes XB.
    QTest::newRow("name pattern chooses")
        << QStringList({R"(XB "Xbox*" "*")", R"(ANY "*" "*")"})
        << QStringList({"Generic Pad", "Xbox Wireless"}) << QStringList({"ANY", "XB"});
    QTest::newRow("patterns are case-sensitive")
        << QStringList({R"(XB "xbox*" "*")"}) << QStringList({"Xbox Wireless"})
        << QStringList({"No Match"});
    QTest::newRow("star does not cross a slash")
        << QStringList({R"(ANY "*" "*")"}) << QStringList({"Pad/Two", "Pad Two"})
        << QStringList({"No Match", "ANY"});
    // The three pads all fit P1 and P2 but not OTHER. Pad A takes P1, Pad B finds it taken and
    // takes P2, and Pad C is left without an id.
    QTest::newRow("same patterns, first free id wins")
        << QStringList({R"(P1 "Pad*" "*")", R"(OTHER "Other" "*")", R"(P2 "Pad*" "*")"})
        << QStringList({"Pad A", "Pad B", "Pad C"}) << QStringList({"P1", "P2", "No Match"});
}

void tst_SDL3c::ctrlIdAssignment()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, names);
    QFETCH(QStringList, ctrlIds);

    Rig rig(lines);
    // Keeps the earlier controllers plugged in while later ones arrive. If each left at the end of
    // its round, its id would be free again and the first row would yield CTRL3 three times.
    std::vector<std::unique_ptr<VirtualGamepad>> virtualPads;
    QStringList assigned;
    for (const QString &name : names) {
        virtualPads.push_back(std::make_unique<VirtualGamepad>(name));
        pump(rig);
        const Pad *pad = rig.pad(*virtualPads.back());
        QVERIFY(pad);
        assigned.append(pad->ctrlId());
    }
    QCOMPARE(assigned, ctrlIds);
}

void tst_SDL3c::ctrlIdFreedByUnplugging()
{
    Rig rig;
    auto first = std::make_unique<VirtualGamepad>(QStringLiteral("First"));
    pump(rig);
    const VirtualGamepad second(QStringLiteral("Second"));
    pump(rig);
    QCOMPARE(rig.pad(second)->ctrlId(), QStringLiteral("CTRL4"));
    const quint32 oldId = first->instanceId();

    // Destroying the virtual controller unplugs it. CTRL3 becomes free while the second controller
    // holds CTRL4, so the next arrival takes CTRL3.
    first.reset();
    pump(rig);
    QCOMPARE(rig.disconnected.count(), 1);
    const VirtualGamepad again(QStringLiteral("First"));
    pump(rig);
    // The id from the CONTROLLER line is reused, SDL's instance id is not.
    QVERIFY(again.instanceId() != oldId);
    QCOMPARE(rig.pad(again)->ctrlId(), QStringLiteral("CTRL3"));
    QCOMPARE(rig.logLines().last(), connectedLine(again.instanceId(), QStringLiteral("First")));
    QCOMPARE(rig.pad(second)->ctrlId(), QStringLiteral("CTRL4"));
}

void tst_SDL3c::infoStringAndCaption()
{
    // Both lines accept any name, so the info pattern decides. OTHER wants ", 1, 2, 3, " inside
    // the string, which this controller lacks, and the choice passes on to MINE.
    Rig rig({QStringLiteral(R"(OTHER "*" "*, 1, 2, 3, *")"),
             QStringLiteral(R"(MINE "*" "1, 0, 4660, 22136, 0, 0, ")")});
    VirtualGamepad::Shape shape;
    shape.name = QStringLiteral("Lab Pad");
    // The info string shows these in decimal: 0x1234 is 4660 and 0x5678 is 22136.
    shape.vendor = 0x1234;
    shape.product = 0x5678;
    const VirtualGamepad virtualPad(shape);
    pump(rig);
    const Pad *pad = rig.pad(virtualPad);
    QVERIFY(pad);
    // Type, player index, vendor, product, versions; SDL has no serial for it.
    QCOMPARE(pad->info(), QStringLiteral("1, 0, 4660, 22136, 0, 0, "));
    QCOMPARE(pad->ctrlId(), QStringLiteral("MINE"));
    const auto *grid = qobject_cast<QGridLayout *>(pad->frame()->layout());
    const auto *caption = qobject_cast<QLabel *>(grid->itemAtPosition(0, 0)->widget());
    QCOMPARE(caption->text(), QStringLiteral("MINE (Lab Pad : 1, 0, 4660, 22136, 0, 0, )"));
}

// A reading is the raw value divided by 32767 in single precision, so the expected numbers are
// floats widened to double: 16384 / 32767 gives 0.5000152587890625. The label shows six
// significant digits, here "0.500015". The lowest raw value, -32768, lands slightly below -1 and
// is not clamped.
void tst_SDL3c::axisReadings_data()
{
    QTest::addColumn<int>("axis");
    QTest::addColumn<int>("raw");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("lowest reading") << leftx << -32768 << -1.000030517578125 << "-1.00003";
    QTest::newRow("highest reading") << leftx << 32767 << 1.0 << "1";
    QTest::newRow("-32767 is exactly -1") << lefty << -32767 << -1.0 << "-1";
    QTest::newRow("half way, single precision")
        << lefty << 16384 << 0.5000152587890625 << "0.500015";
    QTest::newRow("one step") << leftx << 1 << 3.0518509447574615e-05 << "3.05185e-05";
    // A trigger reports the raw range -32768..32767 as 0..32767.
    QTest::newRow("trigger fully pressed") << lefttrigger << 32767 << 1.0 << "1";
}

void tst_SDL3c::axisReadings()
{
    QFETCH(int, axis);
    QFETCH(int, raw);
    QFETCH(double, value);
    QFETCH(QString, shown);

    Rig rig;
    rig.pump.start();
    VirtualGamepad virtualPad;
    QVERIFY(rig.connected.wait());
    QVERIFY(virtualPad.setAxis(axis, qint16(raw)));
    // statChanged follows axisChanged for the same event, so once it has arrived the axis count
    // below is settled.
    QVERIFY(rig.statChanges.wait());
    QCOMPARE(rig.axisChanges.count(), 1);
    QCOMPARE(rig.buttonChanges.count(), 0);
    const Pad *pad = rig.pad(virtualPad);
    // QCOMPARE allows doubles a relative difference of about 1e-12, still fine enough to tell a
    // single-precision quotient from a double one.
    QCOMPARE(pad->axis(axis)->value(), value);
    // The label is waited for, unlike the value, so it may be redrawn later than the signal.
    QTRY_COMPARE(pad->axis(axis)->valueLabel()->text(), shown);
    QCOMPARE(pad->lastChangedValue(), value);
}

void tst_SDL3c::buttonsFollowTheEventType()
{
    Rig rig;
    const VirtualGamepad virtualPad;
    pump(rig);
    const quint32 id = virtualPad.instanceId();
    const Pad *pad = rig.pad(virtualPad);
    // The state comes from the event type; the event's own flag is ignored.
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_BUTTON_DOWN, id, buttonB, 0));
    pump(rig);
    QCOMPARE(rig.buttonChanges.count(), 1);
    QVERIFY(pad->button(buttonB)->pressed());
    // Each event carries the flag opposite to its type. Going by the flag, the press above would
    // have been no change, and its count would have stayed 0.
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_BUTTON_UP, id, buttonB, 1));
    pump(rig);
    QCOMPARE(rig.buttonChanges.count(), 2);
    QVERIFY(!pad->button(buttonB)->pressed());
}

void tst_SDL3c::burstHandlersAroundEachPoll()
{
    Rig rig;
    const VirtualGamepad virtualPad;
    // The controller is opened before the handlers are set, so the burst that connects it is not
    // recorded.
    pump(rig);
    QStringList calls;
    rig.pump.setBurstHandlers([&calls] { calls.append(QStringLiteral("begins")); },
                              [&calls] { calls.append(QStringLiteral("ends")); });
    connect(&rig.pump, &SDL3c::statChanged, this,
            [&calls] { calls.append(QStringLiteral("change")); });
    const quint32 id = virtualPad.instanceId();

    // Three events taken by one poll, one of them no change: one call before, one after.
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_BUTTON_DOWN, id, buttonB, 1));
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_BUTTON_DOWN, id, buttonB, 1));
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_AXIS_MOTION, id, leftx, 1000));
    pump(rig);
    // The first press and the axis move are changes and the repeated press is not, which makes two
    // "change" entries between one pair of handler calls.
    QCOMPARE(calls, QStringList({"begins", "change", "change", "ends"}));

    // Polls that take nothing call neither; an event that changes nothing is still a burst.
    calls.clear();
    pump(rig);
    QVERIFY(calls.isEmpty());
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_AXIS_MOTION, id, leftx, 1000));
    pump(rig);
    QCOMPARE(calls, QStringList({"begins", "ends"}));
}

void tst_SDL3c::repeatedValuesEmitNothing()
{
    Rig rig;
    VirtualGamepad virtualPad;
    pump(rig);
    // The first update after opening reports every axis at rest: no change for the model.
    pump(rig);
    QCOMPARE(rig.axisChanges.count(), 0);
    const quint32 id = virtualPad.instanceId();

    QVERIFY(virtualPad.setButton(buttonA, true));
    QVERIFY(virtualPad.setAxis(leftx, 1000));
    pump(rig);
    QCOMPARE(rig.buttonChanges.count(), 1);
    QCOMPARE(rig.axisChanges.count(), 1);
    // Each button or axis change is followed by one statChanged, so this is the sum of the two
    // counts above.
    QCOMPARE(rig.statChanges.count(), 2);

    // Pushed by hand, so that the repeats reach the pump however SDL treats device input that has
    // not changed.
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_BUTTON_DOWN, id, buttonA, 1));
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_AXIS_MOTION, id, leftx, 1000));
    pump(rig);
    QCOMPARE(rig.buttonChanges.count(), 1);
    QCOMPARE(rig.axisChanges.count(), 1);
    QCOMPARE(rig.statChanges.count(), 2);
}

// Covers two kinds of stranger: an instance id that belongs to no controller, and a trigger and a
// button the opened controller does not have. The pump has to drop them all and keep the one pad
// it holds.
void tst_SDL3c::unknownControllersAndElementsEmitNothing()
{
    Rig rig;
    VirtualGamepad::Shape shape;
    shape.name = QStringLiteral("Two Axes");
    shape.axes = {leftx, lefty};
    shape.buttons = {buttonA};
    const VirtualGamepad virtualPad(shape);
    pump(rig);
    pump(rig);
    const quint32 id = virtualPad.instanceId();
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_AXIS_MOTION, id + 1000, leftx, 500));
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_BUTTON_DOWN, id + 1000, buttonA, 1));
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_AXIS_MOTION, id, lefttrigger, 500));
    QVERIFY(pushGamepadEvent(SDL_EVENT_GAMEPAD_BUTTON_DOWN, id, buttonY, 1));
    // Removal events carry the instance id in gdevice, which pushGamepadEvent() does not fill in,
    // so this one is built here.
    SDL_Event removed;
    SDL_zero(removed);
    removed.type = SDL_EVENT_GAMEPAD_REMOVED;
    removed.gdevice.which = id + 1000;
    QVERIFY(SDL_PushEvent(&removed));
    pump(rig);
    QCOMPARE(rig.axisChanges.count(), 0);
    QCOMPARE(rig.buttonChanges.count(), 0);
    QCOMPARE(rig.statChanges.count(), 0);
    QCOMPARE(rig.disconnected.count(), 0);
    // The one line is from the connection; the stray removal must not log another.
    QCOMPARE(rig.logs.count(), 1);
    QCOMPARE(rig.pump.pads().count(), 1);
}

void tst_SDL3c::statChangedCarriesTheNewState()
{
    Rig rig;
    const VirtualGamepad first(QStringLiteral("First"));
    VirtualGamepad second(QStringLiteral("Second"));
    pump(rig);
    // Takes the reports of axes at rest, so the lists below begin with the changes the test makes
    // itself.
    pump(rig);

    QStringList seen;
    connect(&rig.pump, &SDL3c::buttonChanged, this,
            [&seen] { seen.append(QStringLiteral("button")); });
    connect(&rig.pump, &SDL3c::axisChanged, this, [&seen] { seen.append(QStringLiteral("axis")); });
    connect(&rig.pump, &SDL3c::statChanged, this, [&seen](Pad *pad) {
        // The entry is null when the changed element has no BUTTON line.
        const ButtonEntry *entry = pad->lastChangedElem();
        seen.append(QStringLiteral("%1 %2 %3")
                        .arg(pad->ctrlId(), entry ? entry->id : QStringLiteral("-"))
                        .arg(pad->lastChangedValue()));
    });
    QVERIFY(second.setButton(buttonA, true));
    pump(rig);
    QVERIFY(second.setAxis(leftx, -32768));
    pump(rig);
    // The specific signal comes before statChanged, and by then the pad already holds the new
    // element and value: a press reads as 1, and -32768 as -1.00003.
    QCOMPARE(seen, QStringList({"button", "CTRL4 B_A 1", "axis", "CTRL4 L_X -1.00003"}));
    QCOMPARE(rig.statChanges.at(0).at(0).value<Pad *>(), rig.pad(second));
    // The first controller was not touched and still holds what it had at rest, so changes are
    // kept per pad.
    QCOMPARE(rig.pad(first)->lastChangedElem()->id, QStringLiteral("L_X"));
    QCOMPARE(rig.pad(first)->lastChangedValue(), 0.0);
}

void tst_SDL3c::elementWithoutButtonEntry()
{
    Rig rig;
    VirtualGamepad virtualPad;
    pump(rig);
    // Starts out non-null, so the null checked at the end can only have come from the signal.
    const ButtonEntry *lastEntry = &rig.buttons.entries().front();
    connect(&rig.pump, &SDL3c::statChanged, this,
            [&lastEntry](Pad *pad) { lastEntry = pad->lastChangedElem(); });
    QVERIFY(virtualPad.setButton(buttonB, true));
    pump(rig);
    QCOMPARE(rig.statChanges.count(), 1);
    QCOMPARE(lastEntry, nullptr);
    QCOMPARE(rig.pad(virtualPad)->button(buttonB)->displayLabel()->text(), QString());
}

void tst_SDL3c::controllerWithFewerElements()
{
    Rig rig;
    VirtualGamepad::Shape shape;
    shape.name = QStringLiteral("Small Pad");
    shape.axes = {leftx, lefty};
    shape.buttons = {0, 1, 2, 3};
    VirtualGamepad virtualPad(shape);
    pump(rig);
    const Pad *pad = rig.pad(virtualPad);
    QVERIFY(pad);
    QCOMPARE(pad->axisCount(), 2);
    QCOMPARE(pad->buttonCount(), 4);
    // The shape has no trigger, so the virtual controller refuses the call and no event arises;
    // the single axis change counted below is the one from lefty.
    QVERIFY(!virtualPad.setAxis(lefttrigger, 100));
    QVERIFY(virtualPad.setAxis(lefty, -32767));
    QVERIFY(virtualPad.setButton(buttonY, true));
    pump(rig);
    QCOMPARE(rig.axisChanges.count(), 1);
    QCOMPARE(rig.buttonChanges.count(), 1);
    QCOMPARE(pad->axis(lefty)->value(), -1.0);
    QVERIFY(pad->button(buttonY)->pressed());
}

void tst_SDL3c::unplugOneOfTwo()
{
    Rig rig;
    rig.pump.start();
    auto first = std::make_unique<VirtualGamepad>(QStringLiteral("First"));
    QVERIFY(rig.connected.wait());
    VirtualGamepad second(QStringLiteral("Second"));
    // Compares the count instead of calling wait(), which would miss a signal that had already
    // arrived.
    QTRY_COMPARE(rig.connected.count(), 2);
    const quint32 firstId = first->instanceId();
    // The frames are fetched while both pads are still open, as the first pad cannot be looked up
    // once it is unplugged.
    const QPointer<QFrame> firstFrame = rig.pad(*first)->frame();
    const QPointer<QFrame> secondFrame = rig.pad(second)->frame();

    first.reset();
    QVERIFY(rig.disconnected.wait());
    QCOMPARE(rig.logLines().last(), disconnectedLine(firstId));
    QTRY_VERIFY(!firstFrame);
    QCOMPARE(rig.pump.pads().count(), 1);
    QVERIFY(secondFrame);

    // Cleared so that entry 0 below is the move made after the unplugging.
    rig.statChanges.clear();
    QVERIFY(second.setAxis(lefty, 20000));
    QVERIFY(rig.statChanges.wait());
    QCOMPARE(rig.statChanges.at(0).at(0).value<Pad *>(), rig.pad(second));
    QCOMPARE(rig.pad(second)->ctrlId(), QStringLiteral("CTRL4"));
    QCOMPARE(rig.disconnected.count(), 1);
}

void tst_SDL3c::quitEvent()
{
    Rig rig;
    rig.pump.start();
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_EVENT_QUIT;
    QVERIFY(SDL_PushEvent(&quit));
    QVERIFY(rig.quits.wait());
    QCOMPARE(rig.quits.count(), 1);
    QCOMPARE(rig.logs.count(), 0);
}

void tst_SDL3c::startAgainKeepsPolling()
{
    Rig rig;
    rig.pump.start();
    // A second start() must neither stop the polling nor make a controller connect twice.
    rig.pump.start();
    VirtualGamepad virtualPad;
    QVERIFY(rig.connected.wait());
    QVERIFY(virtualPad.setButton(buttonA, true));
    QVERIFY(rig.buttonChanges.wait());
    QCOMPARE(rig.connected.count(), 1);
}

// SDL that does not start leaves a pump without controllers, and one red line with SDL's words
// when it starts polling.
void tst_SDL3c::failedStartIsSaidOnce()
{
    // SDL_SetError() stores the text and returns false, so this one call both fails the start and
    // supplies the words expected in the log. It is set before the Rig, whose pump uses it.
    SDL3c::setInitialiser([] { return SDL_SetError("no gamepads on this machine"); });
    // A failed QCOMPARE returns from the test early; the guard then still puts the real
    // initialiser back for the tests that follow.
    const auto restore = qScopeGuard([] { SDL3c::setInitialiser(nullptr); });
    {
        Rig rig;
        // The failure is kept quiet until start(), so whoever connects to log after building the
        // pump still gets the line.
        QCOMPARE(rig.logs.count(), 0);
        rig.pump.start();
        rig.pump.start();
        QCOMPARE(rig.logLines(),
                 QStringList {"SDL could not be started, no controller will be seen: no gamepads "
                              "on this machine"});
        QCOMPARE(rig.logs.at(0).at(1).value<QColor>(), QColor(255, 0, 0));
    }
    // The failed pump is gone at this point, so the next one starts SDL afresh and sees
    // controllers as usual.
    SDL3c::setInitialiser(nullptr);
    Rig rig;
    rig.pump.start();
    VirtualGamepad virtualPad;
    QVERIFY(rig.connected.wait());
    QCOMPARE(rig.logLines(), QStringList {connectedLine(virtualPad.instanceId(), "Virtual Pad")});
}

void tst_SDL3c::pumpRebuiltWhileOldControllersAwaitDeletion()
{
    auto oldRig = std::make_unique<Rig>();
    auto oldPad = std::make_unique<VirtualGamepad>(QStringLiteral("Old"));
    pump(*oldRig);
    const QPointer<Pad> awaiting = oldRig->pad(*oldPad);
    QVERIFY(awaiting);
    // The pump goes before its virtual controller, so SDL is shut down while the pad is still open
    // and its deletion still pending.
    oldRig.reset();
    oldPad.reset();
    // SDL_Quit has freed the handle; the controller waiting for deletion must not keep it.
    QVERIFY(awaiting);
    QCOMPARE(awaiting->gamepad(), nullptr);

    // The old controllers are deleted only now, while the new pump runs.
    Rig rig;
    VirtualGamepad virtualPad(QStringLiteral("Old"));
    pump(rig);
    QCOMPARE(rig.connected.count(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The old pad's deletion must not close a controller of the new pump. SDL still knowing this
    // one as open, and the axis move below still arriving, show that it did not.
    QVERIFY(SDL_GetGamepadFromID(virtualPad.instanceId()));
    QVERIFY(virtualPad.setAxis(leftx, 12345));
    pump(rig);
    QCOMPARE(rig.axisChanges.count(), 1);
}

// The pads own frames and labels, and widgets need a QApplication, so the main without a GUI would
// not do here.
QTEST_MAIN(tst_SDL3c)
#include "tst_sdl3c.moc"
