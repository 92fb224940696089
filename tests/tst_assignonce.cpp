// Keys for real sticks, which jitter and rest off zero: assignments that fire once per entry
// into their conditions, and axis dead zones. Run through the real main window, SDL's virtual
// controllers and a STARS-like server on the loopback address. A file without these keys must
// send what it always sent: a scripted run of the example configuration is compared with the
// lines it sent before they existed.
#include "app/configstore.h"
#include "mapping/configcheck.h"
#include "stars/stars.h"
#include "tests/bodyfixture.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// The position in this list is the axis number handed to setAxis: leftx is 0 and righty is 3, the
// number playMarked uses. Moving a name would move another axis under the same word. The button
// list below works the same way for setButton.
const QStringList axisNames
    = {QStringLiteral("leftx"),  QStringLiteral("lefty"),       QStringLiteral("rightx"),
       QStringLiteral("righty"), QStringLiteral("lefttrigger"), QStringLiteral("righttrigger")};
const QStringList buttonNames = {QStringLiteral("a"),
                                 QStringLiteral("b"),
                                 QStringLiteral("x"),
                                 QStringLiteral("y"),
                                 QStringLiteral("back"),
                                 QStringLiteral("guide"),
                                 QStringLiteral("start"),
                                 QStringLiteral("leftstick"),
                                 QStringLiteral("rightstick"),
                                 QStringLiteral("leftshoulder"),
                                 QStringLiteral("rightshoulder"),
                                 QStringLiteral("dpup"),
                                 QStringLiteral("dpdown"),
                                 QStringLiteral("dpleft"),
                                 QStringLiteral("dpright")};

// One input of a scripted run: a controller (by connection order), an element by its SDL name,
// and a raw axis reading or 1/0 for a button.
struct Step
{
    int pad = 0;
    QByteArray element;
    int value = 0;
};

// Pressed and released again.
std::vector<Step> click(int pad, const char *button)
{
    return {{pad, button, 1}, {pad, button, 0}};
}

// Buttons, set switching and axes of both controllers of the example configuration, with sticks
// and the trigger jittering around their thresholds and around rest. Every step changes its
// element, so each one can be awaited on the controller's panel.
std::vector<Step> exampleScript()
{
    std::vector<Step> steps;
    const auto add = [&steps](const std::vector<Step> &more) {
        steps.insert(steps.end(), more.cbegin(), more.cend());
    };
    add(click(0, "x"));
    add(click(0, "y"));
    for (const char *dpad : {"dpup", "dpdown", "dpleft", "dpright"})
        add(click(0, dpad));
    // Raw trigger readings run from -32768 when released to 32767 when fully pulled, so the small
    // values around 0 are a half-pulled trigger and not one at rest.
    add({{0, "righttrigger", 32767},
         {0, "righttrigger", 30000},
         {0, "righttrigger", 20000},
         {0, "righttrigger", 12},
         {0, "righttrigger", -12},
         {0, "righttrigger", 300},
         {0, "righttrigger", -300},
         {0, "righttrigger", -32768}});
    // Shoulder held: select and start switch the sets.
    add({{0, "leftshoulder", 1}, {0, "back", 1}, {0, "back", 0}});
    add({{0, "start", 1}, {0, "start", 0}, {0, "leftshoulder", 0}});
    add(click(0, "dpup"));
    add(click(0, "dpright"));
    add({{0, "righttrigger", 32767}, {0, "righttrigger", -32768}});
    add(click(1, "a"));
    add(click(1, "x"));
    add(click(0, "a"));
    // Select without the shoulder does nothing.
    add(click(0, "back"));
    add({{0, "leftshoulder", 1}, {0, "back", 1}, {0, "back", 0}, {0, "leftshoulder", 0}});
    add(click(0, "dpdown"));
    add(click(0, "dpleft"));
    // 16384 of 32767 is 0.500015, just over one half. Each stick goes back to 0 before the next
    // one moves.
    for (const char *stick : {"leftx", "lefty", "rightx", "righty"}) {
        add({{0, stick, 300},
             {0, stick, -250},
             {0, stick, 16384},
             {0, stick, 32767},
             {0, stick, -32768},
             {0, stick, 120},
             {0, stick, 0}});
    }
    add({{1, "righttrigger", 32767}, {1, "righttrigger", -32768}});
    add({{1, "leftx", 32767}, {1, "leftx", 0}});
    add(click(1, "dpup"));
    add(click(0, "y"));
    return steps;
}

// Steps written as "leftx=20000 leftshoulder=1 1:leftx=300": an element by its SDL name, its
// raw reading (1/0 for a button), and the controller when it is not the first.
std::vector<Step> parseSteps(const QByteArray &text)
{
    std::vector<Step> steps;
    for (const QByteArray &word : text.split(' ')) {
        if (word.isEmpty())
            continue;
        Step step;
        QByteArray rest = word;
        // "1:leftx=300" becomes pad 1, element leftx, value 300; without a colon the whole word is
        // kept and pad stays 0. A word without = would get the value 0, since its name is no
        // number.
        if (const qsizetype colon = rest.indexOf(':'); colon >= 0) {
            step.pad = rest.left(colon).toInt();
            rest = rest.mid(colon + 1);
        }
        const QByteArrayList parts = rest.split('=');
        step.element = parts.constFirst();
        step.value = parts.constLast().toInt();
        steps.push_back(step);
    }
    return steps;
}

// A small configuration around one stick: a jog, a stop, a held shoulder, and B_Y that sends
// the line that ends each run.
const QByteArray stickBase = "ACTION P \"Jog +\" Stage JogPlus\n"
                             "ACTION S \"Stop\" Stage Stop\n"
                             "ACTION Y \"Out\" Shutter \"SetValue 0\"\n"
                             "BUTTON A_LX leftx \"Left X\"\n"
                             "BUTTON A_LT lefttrigger \"L Trigger\"\n"
                             "BUTTON B_LS leftshoulder L\n"
                             "BUTTON B_A a A\n"
                             "BUTTON B_Y y Y\n"
                             "ASSIGN sentinel C1 B_Y 0 1 Y\n"
                             "ASSIGN sentinel \"No Match\" B_Y 0 1 Y\n";
// What action Y of stickBase sends, with the program's node name in front. Runs count this line,
// so a row under test must not use action Y for its own assignments.
const QByteArray sentinelLine = "Vexlor>Shutter SetValue 0";

// The text a panel shows for a raw stick reading outside any dead zone.
QString stickText(int raw)
{
    // Divides as float and widens to double before formatting with six significant digits, so
    // rounding gives the panel's text: 300 reads 0.00915555. For a value inside a dead zone the
    // panel shows 0 instead.
    return QString::number(double(float(raw) / 32767.0f), 'g', 6);
}

} // namespace

class tst_AssignOnce : public BodyFixture
{
    Q_OBJECT

public:
    tst_AssignOnce();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exampleRunSendsTheRecordedLines();
    void firing_data();
    void firing();
    void deadzoneShown_data();
    void deadzoneShown();
    void checkFindings_data();
    void checkFindings();
    void onceCheckedLikeAssign_data();
    void onceCheckedLikeAssign();

private:
    [[nodiscard]] std::unique_ptr<VirtualGamepad> plugIn(const QString &name);
    // Sets one input and waits until the controller's panel shows that the pump took it.
    void play(const Step &step);
    // Sets one input together with a new reading of the right stick's Y, which nothing uses,
    // and waits for that one: a reading that changes nothing is then known to be taken too.
    void playMarked(const Step &step);
    // Presses and releases Y on the first controller and waits for its line: everything taken
    // before has been dispatched then.
    void sentinel();
    [[nodiscard]] static QStringList findings(const QByteArray &config);

    std::vector<std::unique_ptr<VirtualGamepad>> pads_;
};

tst_AssignOnce::tst_AssignOnce()
    : BodyFixture("k0\nkey-1\n")
{
}

void tst_AssignOnce::initTestCase()
{
    prepare();
}

void tst_AssignOnce::init()
{
    startServer();
}

void tst_AssignOnce::cleanup()
{
    pads_.clear();
    stopWindowAndServer();
}

std::unique_ptr<VirtualGamepad> tst_AssignOnce::plugIn(const QString &name)
{
    // One more panel than before is the sign that the program has opened the new controller. The
    // count is taken before the controller is created, so a panel that comes up quickly is not
    // missed.
    const int before = body_->padsLayout_->count();
    auto pad = std::make_unique<VirtualGamepad>(name);
    if (!pad->isAttached()
        || !QTest::qWaitFor([&] { return body_->padsLayout_->count() == before + 1; }, 5000))
        return nullptr;
    return pad;
}

void tst_AssignOnce::play(const Step &step)
{
    const QString element = QString::fromLatin1(step.element);
    QLabel *label = panelValueLabel(*body_, step.pad, element);
    QVERIFY2(label, step.element.constData());
    // What the panel was last given, not what it shows: a new panel shows its first readings at
    // its first frame, and a wait for any change would take that frame for the step.
    const QString before = latestText(label);
    const qsizetype axis = axisNames.indexOf(element);
    if (axis >= 0)
        QVERIFY(pads_.at(step.pad)->setAxis(int(axis), qint16(step.value)));
    else
        QVERIFY(pads_.at(step.pad)->setButton(int(buttonNames.indexOf(element)), step.value != 0));
    QTRY_VERIFY2(latestText(label) != before,
                 qPrintable(QStringLiteral("%1 = %2 on controller %3 not taken")
                                .arg(element)
                                .arg(step.value)
                                .arg(step.pad)));
}

void tst_AssignOnce::playMarked(const Step &step)
{
    constexpr int rightY = 3;
    QLabel *marker = panelValueLabel(*body_, step.pad, QStringLiteral("righty"));
    QVERIFY(marker);
    const QString before = latestText(marker);
    const QString element = QString::fromLatin1(step.element);
    const qsizetype axis = axisNames.indexOf(element);
    if (axis >= 0)
        QVERIFY(pads_.at(step.pad)->setAxis(int(axis), qint16(step.value)));
    else
        QVERIFY(pads_.at(step.pad)->setButton(int(buttonNames.indexOf(element)), step.value != 0));
    QVERIFY(pads_.at(step.pad)->setAxis(rightY, before == stickText(1000) ? -1000 : 1000));
    QTRY_VERIFY2(latestText(marker) != before, qPrintable(element));
}

void tst_AssignOnce::sentinel()
{
    // Counted before the press, since the line may already have been sent in this run; waiting for
    // one more works however often it was.
    const qsizetype before = server_->messageLines().count(sentinelLine);
    playMarked({0, "y", 1});
    QTRY_COMPARE(server_->messageLines().count(sentinelLine), before + 1);
    playMarked({0, "y", 0});
}

// Runs the configuration check on a file of its own, without server, window or controller, and
// gives its messages. If the file cannot be written or read, that is returned as a message, so the
// caller's comparison fails and shows the cause.
QStringList tst_AssignOnce::findings(const QByteArray &config)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.cfg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size())
        return {QStringLiteral("cannot write the fixture")};
    file.close();
    ConfigStore store;
    if (!store.read(path))
        return {QStringLiteral("cannot read the fixture")};
    QStringList texts;
    // Without the folder, so that rows can name the file as the user gave it.
    const ConfigCheck check(store);
    // Cuts off the folder and the slash behind it, which leaves "check.cfg:8: ..." whatever
    // temporary folder was used.
    for (const QString &finding : check.findings())
        texts.append(finding.mid(dir.path().size() + 1));
    return texts;
}

void tst_AssignOnce::exampleRunSendsTheRecordedLines()
{
    QFile example(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    startBody(example.readAll());
    for (const QString &name : {QStringLiteral("First Pad"), QStringLiteral("Second Pad")}) {
        pads_.push_back(plugIn(name));
        QVERIFY(pads_.back());
    }

    for (const Step &step : exampleScript()) {
        play(step);
        if (QTest::currentTestFailed())
            return;
    }
    // The last step sends the recording's last line; everything before it has arrived then.
    QFile recording(QStringLiteral(VEXLOR_TEST_DATA "/example-run.lines"));
    QVERIFY(recording.open(QIODevice::ReadOnly));
    QByteArrayList wanted;
    for (const QByteArray &line : recording.readAll().split('\n')) {
        if (!line.isEmpty())
            wanted.append(line);
    }
    QVERIFY(!wanted.isEmpty());
    QTRY_COMPARE(server_->messageLines().size(), wanted.size());
    const QList<QByteArray> sent = server_->messageLines();
    QCOMPARE(QByteArrayList(sent.cbegin(), sent.cend()), wanted);
}

// Each row gives extra configuration lines, the number of controllers, the steps and the lines the
// server has to receive, in order. playMarked plays the steps, so they may repeat a reading or
// stay inside a dead zone, but must not use righty or y, which the test needs itself.
void tst_AssignOnce::firing_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("controllers");
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<QByteArrayList>("sent");

    const QByteArray p = "Vexlor>Stage JogPlus";
    const QByteArray s = "Vexlor>Stage Stop";
    const QByteArray one = "CONTROLLER C1 \"*\" \"*\"\n";
    const QByteArray jitterPast = "leftx=20000 leftx=20300 leftx=19800 leftx=20150";

    QTest::newRow("level assignment fires at every reading past its threshold")
        << one + "ASSIGN plus C1 A_LX 1 0.5 P\n"
        << 1 << jitterPast + " leftx=0 leftx=20000" << QByteArrayList {p, p, p, p, p};
    // The same steps as above give two lines: one at the first 20000, none for the jitter, and one
    // more after 0 has left the condition.
    QTest::newRow("once fires on entering, and again after leaving")
        << one + "ASSIGN_ONCE plus C1 A_LX 1 0.5 P\n"
        << 1 << jitterPast + " leftx=0 leftx=20000" << QByteArrayList {p, p};
    QTest::newRow("once without leaving fires once")
        << one + "ASSIGN_ONCE plus C1 A_LX 1 0.5 P\n"
        << 1 << jitterPast + " leftx=32767" << QByteArrayList {p};
    // The further condition is looked at only when the first element changes.
    QTest::newRow("once enters when a held button joins at the next change")
        << one + "ASSIGN_ONCE plus C1 A_LX 1 0.5 + B_LS 0 1 P\n"
        << 1
        << QByteArray("leftx=20000 leftshoulder=1 leftx=20300 leftx=19800 leftshoulder=0 "
                      "leftx=20100 leftshoulder=1 leftx=20000")
        << QByteArrayList {p, p};
    QTest::newRow("once on a button fires at each press")
        << one + "ASSIGN_ONCE press C1 B_A 0 1 P\n"
        << 1 << QByteArray("a=1 a=0 a=1 a=0") << QByteArrayList {p, p};
    // One press meets three assignments, and the order P, S, P shows that the two keys are not
    // handled in separate passes.
    QTest::newRow("both kinds fire in the order they are written")
        << one + "ASSIGN a C1 B_A 0 1 P\nASSIGN_ONCE b C1 B_A 0 1 S\nASSIGN c C1 B_A 0 1 P\n"
        << 1 << QByteArray("a=1") << QByteArrayList {p, s, p};
    // Without CONTROLLER lines every controller is "No Match": one assignment, two memories.
    QTest::newRow("each controller enters on its own")
        << QByteArray("ASSIGN_ONCE plus \"No Match\" A_LX 1 0.5 P\n") << 2
        << QByteArray("leftx=20000 1:leftx=20000 leftx=20300 1:leftx=20300")
        << QByteArrayList {p, p};

    // A real stick rests a few hundred counts off zero.
    QTest::newRow("release on exactly 0 never fires at a resting reading")
        << one + "ASSIGN stop C1 A_LX 0 0 S\n"
        << 1 << QByteArray("leftx=20000 leftx=300 leftx=-250 leftx=20000 leftx=120")
        << QByteArrayList {};
    // 0.05 of 32767 is about 1638, so 300, -250 and 1500 all read 0. Only the change to 0 sends a
    // line: 300 sends the first, the next two leave the value at 0, and 120 sends the second after
    // the stick went out again.
    QTest::newRow("dead zone: release fires at each return to rest")
        << one + "AXIS_DEADZONE A_LX 0.05\nASSIGN stop C1 A_LX 0 0 S\n"
        << 1 << QByteArray("leftx=20000 leftx=300 leftx=-250 leftx=1500 leftx=20000 leftx=120")
        << QByteArrayList {s, s};
    // The one line comes from the way back, when the value drops from 0.61 to 0 and so below 0.5.
    // The readings after it, -1600 included at about -0.049, stay 0 and are no change.
    QTest::newRow("dead zone: level jog stays quiet while the stick rests")
        << one + "AXIS_DEADZONE A_LX 0.05\nASSIGN minus C1 A_LX -1 0.5 P\n"
        << 1 << QByteArray("leftx=20000 leftx=300 leftx=-250 leftx=120 leftx=-1600")
        << QByteArrayList {p};
    // The readings -30000 and -31000 are close to a released trigger, about 0.04 and 0.03 of its
    // way, so both lie inside 0.1 and read 0.
    QTest::newRow("dead zone on a trigger")
        << one + "AXIS_DEADZONE A_LT 0.1\nASSIGN off C1 A_LT 0 0 S\n"
        << 1
        << QByteArray("lefttrigger=32767 lefttrigger=-30000 lefttrigger=32767 lefttrigger=-31000")
        << QByteArrayList {s, s};
    QTest::newRow("dead zone of a button changes nothing")
        << one + "AXIS_DEADZONE B_A 0.5\nASSIGN press C1 B_A 0 1 P\n"
        << 1 << QByteArray("a=1 a=0 a=1") << QByteArrayList {p, p};
}

void tst_AssignOnce::firing()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, controllers);
    QFETCH(QByteArray, steps);
    QFETCH(QByteArrayList, sent);

    startBody(stickBase + lines);
    for (int i = 0; i < controllers; ++i) {
        pads_.push_back(plugIn(QStringLiteral("Stick Pad %1").arg(i)));
        QVERIFY(pads_.back());
    }
    // Past the readings SDL sends when a controller opens.
    sentinel();
    server_->clearReceived();

    for (const Step &step : parseSteps(steps)) {
        playMarked(step);
        if (QTest::currentTestFailed())
            return;
    }
    sentinel();
    const QList<QByteArray> received = server_->messageLines();
    QCOMPARE(QByteArrayList(received.cbegin(), received.cend()),
             sent + QByteArrayList {sentinelLine});
}

void tst_AssignOnce::deadzoneShown_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("shown");

    QTest::newRow("resting reading reads 0") << QByteArray("AXIS_DEADZONE A_LX 0.05") << 300 << "0";
    QTest::newRow("negative reading inside reads 0")
        << QByteArray("AXIS_DEADZONE A_LX 0.05") << -1600 << "0";
    // The edge is near 1638, between this reading and the -1600 of the row above. Outside the zone
    // the value is passed on as it is and not stretched to start from 0.
    QTest::newRow("reading outside kept as it is")
        << QByteArray("AXIS_DEADZONE A_LX 0.05") << -1700 << stickText(-1700);
    QTest::newRow("reading just past the edge kept")
        << QByteArray("AXIS_DEADZONE A_LX 0.5") << 16384 << stickText(16384);
    // 3000 is about 0.09: the first line would turn it into 0, the second lets it through.
    QTest::newRow("the last line for an id counts")
        << QByteArray("AXIS_DEADZONE A_LX 0.5\nAXIS_DEADZONE A_LX 0.05") << 3000 << stickText(3000);
    QTest::newRow("out of range changes nothing")
        << QByteArray("AXIS_DEADZONE A_LX 1") << 300 << stickText(300);
    QTest::newRow("without a dead zone a resting reading is shown")
        << QByteArray() << 300 << stickText(300);
}

void tst_AssignOnce::deadzoneShown()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, raw);
    QFETCH(QString, shown);

    startBody(stickBase + "CONTROLLER C1 \"*\" \"*\"\n" + lines + "\n");
    pads_.push_back(plugIn(QStringLiteral("Stick Pad")));
    QVERIFY(pads_.back());
    play({0, "leftx", 20000});
    QCOMPARE(pads_.back()->setAxis(0, qint16(raw)), true);
    QLabel *value = panelValueLabel(*body_, 0, QStringLiteral("leftx"));
    QVERIFY(value);
    QTRY_COMPARE(value->text(), shown);
}

void tst_AssignOnce::checkFindings_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("dead zone on an axis")
        << QByteArray("AXIS_DEADZONE A_LX 0.05") << QStringList {};
    QTest::newRow("dead zone of 0") << QByteArray("AXIS_DEADZONE A_LX 0") << QStringList {};
    QTest::newRow("unknown id") << QByteArray("AXIS_DEADZONE A_LZ 0.1")
                                << QStringList {"check.cfg:8: button \"A_LZ\" does not exist "
                                                "(did you mean \"A_LX\"?)"};
    QTest::newRow("unknown id and a bad value")
        << QByteArray("AXIS_DEADZONE A_LZ 2")
        << QStringList {"check.cfg:8: button \"A_LZ\" does not exist (did you mean \"A_LX\"?)",
                        "check.cfg:8: dead zone \"2\" is not a number from 0 up to below 1"};
    QTest::newRow("dead zone of 1")
        << QByteArray("AXIS_DEADZONE A_LX 1")
        << QStringList {"check.cfg:8: dead zone \"1\" is not a number from 0 up to below 1"};
    QTest::newRow("negative dead zone")
        << QByteArray("AXIS_DEADZONE A_LX -0.1")
        << QStringList {"check.cfg:8: dead zone \"-0.1\" is not a number from 0 up to below 1"};
    QTest::newRow("no number")
        << QByteArray("AXIS_DEADZONE A_LX small")
        << QStringList {"check.cfg:8: dead zone \"small\" is not a number from 0 up to below 1"};
    QTest::newRow("no value")
        << QByteArray("AXIS_DEADZONE A_LX")
        << QStringList {"check.cfg:8: dead zone \"\" is not a number from 0 up to below 1"};
    QTest::newRow("dead zone on a button")
        << QByteArray("AXIS_DEADZONE B_A 0.1")
        << QStringList {"check.cfg:8: button \"B_A\" is no axis, so a dead zone does nothing"};
    QTest::newRow("key in any letter case")
        << QByteArray("axis_deadzone A_LX 2")
        << QStringList {"check.cfg:8: dead zone \"2\" is not a number from 0 up to below 1"};
    QTest::newRow("once assignment")
        << QByteArray("ASSIGN_ONCE j C1 A_LX 1 0.5 P") << QStringList {};
}

void tst_AssignOnce::checkFindings()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, expected);
    // Line 8 is the row's line.
    QCOMPARE(findings("ACTION P \"Jog +\" Stage JogPlus\n"
                      "CONTROLLER C1 \"*\" \"*\"\n"
                      "BUTTON A_LX leftx \"Left X\"\n"
                      "BUTTON B_A a A\n"
                      "ASSIGN a C1 B_A 0 1 P\n"
                      "\n"
                      "# the row's line\n"
                      + line + "\n"),
             expected);
}

void tst_AssignOnce::onceCheckedLikeAssign_data()
{
    // The rows hold what follows the key. They need no expected text, as the test runs the items
    // once under ASSIGN and once under ASSIGN_ONCE and compares the findings.
    QTest::addColumn<QByteArray>("items");

    QTest::newRow("unknown action") << QByteArray("j C1 A_LX 1 0.5 Q");
    QTest::newRow("unknown controller and button") << QByteArray("j C2 A_LZ 1 0.5 P");
    QTest::newRow("type out of range") << QByteArray("j C1 A_LX 2 0.5 P");
    QTest::newRow("threshold no number") << QByteArray("j C1 A_LX 1 half P");
    QTest::newRow("plus without a condition") << QByteArray("j C1 A_LX 1 0.5 + P");
    QTest::newRow("no action") << QByteArray("j C1 A_LX 1 0.5");
    QTest::newRow("nothing after the key") << QByteArray();
    QTest::newRow("broken quoting") << QByteArray("\"j C1 A_LX 1 0.5 P");
}

void tst_AssignOnce::onceCheckedLikeAssign()
{
    QFETCH(QByteArray, items);
    const QByteArray base = "ACTION P \"Jog +\" Stage JogPlus\n"
                            "CONTROLLER C1 \"*\" \"*\"\n"
                            "BUTTON A_LX leftx \"Left X\"\n";
    const QStringList plain = findings(base + "ASSIGN " + items + "\n");
    // Two empty lists would be equal as well, so a row without any finding would prove nothing.
    QVERIFY(!plain.isEmpty());
    QStringList once = findings(base + "ASSIGN_ONCE " + items + "\n");
    // A finding that quotes the line quotes its key.
    once.replaceInStrings(QStringLiteral("[ASSIGN_ONCE"), QStringLiteral("[ASSIGN"));
    QCOMPARE(once, plain);
}

QTEST_MAIN(tst_AssignOnce)
#include "tst_assignonce.moc"
