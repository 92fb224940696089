// Jogs: a stick drives a node with a value that follows it, at a bounded rate, and a stop line
// ends every motion. Run with the real main window, SDL's virtual controllers and a STARS-like
// server on the loopback address.
#include "app/configstore.h"
#include "app/signalwatcher.h"
#include "mapping/actiontable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/configcheck.h"
#include "mapping/controllercatalogue.h"
#include "mapping/tablewindow.h"
#include "motion/jog.h"
#include "motion/jogtable.h"
#include "stars/stars.h"
#include "tests/bodyfixture.h"
#include "tests/messagecapture.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <limits>
#include <memory>

namespace {

// A controller element: its SDL gamepad index and name.
struct Element
{
    int index;
    const char *name;
};
constexpr Element leftX {0, "leftx"};
constexpr Element buttonA {0, "a"};
constexpr Element buttonB {1, "b"};
constexpr Element buttonX {2, "x"};
constexpr Element buttonY {3, "y"};
constexpr Element leftShoulder {9, "leftshoulder"};

const QByteArray keys = "k0\nsecret-key-1\nk2\n";

// A controller, its elements and an action around the jog line(s) a test adds: B_Y sends a
// marker line.
const QByteArray base = "CONTROLLER C1 \"*\" \"*\"\n"
                        "BUTTON A_LX leftx \"Left X\"\n"
                        "BUTTON A_LY lefty \"Left Y\"\n"
                        "BUTTON B_LS leftshoulder \"L Shoulder\"\n"
                        "BUTTON B_X x X\n"
                        "BUTTON B_Y y Y\n"
                        "BUTTON B_A a A\n"
                        "ACTION Mark \"Mark\" Marker Here\n"
                        "ASSIGN mark C1 B_Y 0 1 Mark\n";

// The jog J1 in a set of its own, which B_X switches off and B_A on.
const QByteArray jogSet = "SET JogSET J1\n"
                          "ACTION Off \"Jogs off\" --Deactive JogSET\n"
                          "ACTION On \"Jogs on\" --Active JogSET\n"
                          "ASSIGN off C1 B_X 0 1 Off\n"
                          "ASSIGN on C1 B_A 0 1 On\n";

const QByteArray markLine = "Vexlor>Marker Here";
const QByteArray stopLine = "Vexlor>Stage2X Stop";

QByteArray moveLine(const QByteArray &value)
{
    return "Vexlor>Stage2X MoveAt " + value;
}

// The JOG table as the main window loads it, after the tables it refers to.
struct JogTables
{
    ActionTable actions;
    ButtonCatalogue buttons;
    ControllerCatalogue controllers;
    JogTable jogs;

    void load(const ConfigStore &store)
    {
        actions.load(store);
        buttons.load(store);
        controllers.load(store);
        jogs.load(store, actions, buttons, controllers);
    }
};

std::unique_ptr<JogTables> loadJogs(const ConfigStore &store)
{
    auto tables = std::make_unique<JogTables>();
    tables->load(store);
    return tables;
}

// The raw reading whose model value (reading / 32767) is `v`.
qint16 raw(double v)
{
    return qint16(std::lround(v * 32767.0));
}

} // namespace

class tst_Jog : public BodyFixture
{
    Q_OBJECT

public:
    tst_Jog();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void valuePipeline_data();
    void valuePipeline();
    void readsOptions_data();
    void readsOptions();
    void checkNamesBrokenLines_data();
    void checkNamesBrokenLines();
    void checkExitsWithOne();
    void repeatedIdHeldByTheFirstLine_data();
    void repeatedIdHeldByTheFirstLine();
    void loadsOnlyOnce();

    void valuesOnTheWire_data();
    void valuesOnTheWire();
    void equalValueNotSentAgain();
    void rateKeepsTheLastValue();
    void stopCauses_data();
    void stopCauses();
    void holdButton();
    void stopAfterReconnect_data();
    void stopAfterReconnect();
    void jogIdsInSets();
    void jogsWindow();
    void unsentValueIsMarked();
    void heldStopLostWithTheConnection();
    void logInEndedByItsStopIsNotReported();

private:
    void startWith(const QByteArray &config, LogIn logIn = LogIn::Wait);
    [[nodiscard]] std::unique_ptr<VirtualGamepad> plugIn();
    // Sets a stick and waits until the pump has taken it (the controller panel shows it).
    [[nodiscard]] bool moveStick(VirtualGamepad &pad, Element axis, qint16 value) const;
    [[nodiscard]] bool setButton(VirtualGamepad &pad, Element button, bool down) const;
    // Presses and releases B_Y and waits for the marker line: every reading the pump took before
    // has been dispatched and its lines have reached the server.
    void markThroughPad(VirtualGamepad &pad);
    // Sends the marker line straight from the client panel and waits for it.
    void markThroughClient();
    // The value the controller's panel shows for an element.
    [[nodiscard]] QString shown(Element element) const;
    [[nodiscard]] QStringList logMessages() const;
    [[nodiscard]] QList<QByteArray> received() const { return server_->nodeLines(); }
    // Presses the main window's Jogs button and returns the window it shows.
    [[nodiscard]] TableWindow *shownJogs() const;
};

tst_Jog::tst_Jog()
    : BodyFixture(keys)
{
}

void tst_Jog::initTestCase()
{
    prepare();
}

void tst_Jog::init()
{
    startServer();
}

void tst_Jog::cleanup()
{
    stopWindowAndServer();
}

void tst_Jog::startWith(const QByteArray &config, LogIn logIn)
{
    startBody(base + config, logIn);
}

std::unique_ptr<VirtualGamepad> tst_Jog::plugIn()
{
    auto pad = std::make_unique<VirtualGamepad>(QStringLiteral("Jog Pad"));
    if (!pad->isAttached())
        return nullptr;
    if (!QTest::qWaitFor([&] { return body_->padsLayout_->count() == 1; }, 5000))
        return nullptr;
    // Opened: the pump has taken the first readings of every element.
    if (!QTest::qWaitFor([&] { return !shown(leftX).isEmpty(); }, 5000))
        return nullptr;
    return pad;
}

QString tst_Jog::shown(Element element) const
{
    const QLabel *label = panelValueLabel(*body_, 0, QString::fromLatin1(element.name));
    return label ? label->text() : QString();
}

bool tst_Jog::moveStick(VirtualGamepad &pad, Element axis, qint16 value) const
{
    if (!pad.setAxis(axis.index, value))
        return false;
    const double expected = value / 32767.0;
    return QTest::qWaitFor(
        [&] {
            bool ok = false;
            const double v = shown(axis).toDouble(&ok);
            return ok && std::abs(v - expected) < 1e-4;
        },
        5000);
}

bool tst_Jog::setButton(VirtualGamepad &pad, Element button, bool down) const
{
    if (!pad.setButton(button.index, down))
        return false;
    const QString expected = down ? QStringLiteral("1") : QStringLiteral("0");
    return QTest::qWaitFor([&] { return shown(button) == expected; }, 5000);
}

void tst_Jog::markThroughPad(VirtualGamepad &pad)
{
    const qsizetype before = received().count(markLine);
    QVERIFY(setButton(pad, buttonY, true));
    QTRY_COMPARE(received().count(markLine), before + 1);
    QVERIFY(setButton(pad, buttonY, false));
}

void tst_Jog::markThroughClient()
{
    const qsizetype before = received().count(markLine);
    body_->stars_->client()->sendCmd(QString(), QStringLiteral("Marker"), QStringLiteral("Here"));
    QTRY_COMPARE(received().count(markLine), before + 1);
}

TableWindow *tst_Jog::shownJogs() const
{
    body_->ShowJogs->click();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<TableWindow *>(w); t && t->windowTitle() == "Jogs")
            return t;
    }
    return nullptr;
}

QStringList tst_Jog::logMessages() const
{
    QStringList messages;
    // The panel shows lines at its next frame; what was logged so far is shown first.
    body_->logA_->flush();
    const QString text = body_->logA_->LogDisp->toPlainText();
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        messages.append(line.section(QStringLiteral(": "), 1));
    return messages;
}

// ---- The value of a reading ------------------------------------------------------------------

void tst_Jog::valuePipeline_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<double>("deadzone");
    QTest::addColumn<int>("curve");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("invert");
    QTest::addColumn<QString>("value"); // empty: at rest

    const int linear = int(Jog::Curve::Linear);
    const int quadratic = int(Jog::Curve::Quadratic);
    const int cubic = int(Jog::Curve::Cubic);
    QTest::newRow("worked example") << 0.55 << 0.1 << linear << 1000.0 << 0 << false << "500";
    QTest::newRow("on the dead zone edge is rest")
        << 0.1 << 0.1 << linear << 1000.0 << 0 << false << "";
    QTest::newRow("negative edge is rest") << -0.1 << 0.1 << linear << 1000.0 << 0 << false << "";
    QTest::newRow("just past the edge starts from zero")
        << 0.1001 << 0.1 << linear << 1000.0 << 2 << false << "0.11";
    QTest::newRow("negative side keeps its sign")
        << -0.55 << 0.1 << linear << 1000.0 << 0 << false << "-500";
    QTest::newRow("full stick is max") << 1.0 << 0.1 << linear << 1000.0 << 0 << false << "1000";
    QTest::newRow("no dead zone, centre is rest")
        << 0.0 << 0.0 << linear << 1000.0 << 0 << false << "";
    QTest::newRow("quadratic") << 0.55 << 0.1 << quadratic << 1000.0 << 0 << false << "250";
    QTest::newRow("quadratic keeps the sign")
        << -0.55 << 0.1 << quadratic << 1000.0 << 0 << false << "-250";
    QTest::newRow("cubic") << 0.55 << 0.1 << cubic << 1000.0 << 0 << false << "125";
    QTest::newRow("cubic negative") << -0.55 << 0.1 << cubic << 1000.0 << 0 << false << "-125";
    QTest::newRow("lowest raw reading clamps to -max")
        << double(float(-32768) / 32767.0f) << 0.0 << linear << 1000.0 << 3 << false << "-1000.000";
    QTest::newRow("beyond full stick clamps to max")
        << 1.5 << 0.1 << cubic << 20.0 << 1 << false << "20.0";
    QTest::newRow("decimals") << 0.55 << 0.1 << linear << 3.0 << 4 << false << "1.5000";
    QTest::newRow("six decimals") << 0.4 << 0.0 << linear << 1.0 << 6 << false << "0.400000";
    QTest::newRow("small negative prints 0, not -0")
        << -0.15 << 0.1 << linear << 1.0 << 0 << false << "0";
    QTest::newRow("small negative with decimals prints 0.00")
        << -0.1001 << 0.1 << linear << 1.0 << 2 << false << "0.00";
    QTest::newRow("invert negates") << 0.55 << 0.1 << linear << 1000.0 << 0 << true << "-500";
    QTest::newRow("invert on the negative side")
        << -0.55 << 0.1 << quadratic << 1000.0 << 0 << true << "250";
    QTest::newRow("NaN reading is rest")
        << std::numeric_limits<double>::quiet_NaN() << 0.1 << linear << 1000.0 << 0 << false << "";
}

void tst_Jog::valuePipeline()
{
    QFETCH(double, reading);
    QFETCH(double, deadzone);
    QFETCH(int, curve);
    QFETCH(double, max);
    QFETCH(int, decimals);
    QFETCH(bool, invert);
    QFETCH(QString, value);

    Jog jog;
    jog.deadzone = deadzone;
    jog.curve = Jog::Curve(curve);
    jog.max = max;
    jog.decimals = decimals;
    jog.invert = invert;
    QCOMPARE(jog.valueText(reading), value);
}

// ---- Reading JOG lines and checking them ------------------------------------------------------

namespace {

JogTable::Names fixtureNames()
{
    JogTable::Names names;
    names.hasController = [](const QString &id) { return id == QLatin1String("C1"); };
    names.elementOf = [](const QString &id) -> std::optional<QString> {
        static const QHash<QString, QString> elements {
            {"A_LX", "leftx"}, {"A_LY", "lefty"}, {"B_LS", "leftshoulder"}, {"B_A", "a"}};
        const auto found = elements.constFind(id);
        if (found == elements.cend())
            return std::nullopt;
        return *found;
    };
    return names;
}

} // namespace

void tst_Jog::readsOptions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("options"); // as the table window lists them
    QTest::addColumn<QStringList>("warnings");

    const QString head = QStringLiteral("J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop ");
    QTest::newRow("defaults") << head + "max=1000"
                              << "max=1000" << QStringList();
    QTest::newRow("every option") << head
            + "max=2.5 deadzone=0 curve=cubic rate=100 decimals=6 hold=B_LS invert"
                                  << "max=2.5 deadzone=0 curve=cubic rate=100 decimals=6 "
                                     "hold=B_LS invert"
                                  << QStringList();
    QTest::newRow("options in any order")
        << head + "invert curve=quadratic max=10 rate=0.5"
        << "max=10 curve=quadratic rate=0.5 invert" << QStringList();
    QTest::newRow("command without {value} is a warning only")
        << "J1 \"X jog\" C1 A_LX Stage2X Go Stop max=1"
        << "max=1"
        << QStringList {"warning: command \"Go\" has no {value}: every value sends the same line"};
}

void tst_Jog::readsOptions()
{
    QFETCH(QString, line);
    QFETCH(QString, options);
    QFETCH(QStringList, warnings);

    const JogTable::Reading reading = JogTable::read(line, fixtureNames());
    QCOMPARE(reading.problems, QStringList());
    QCOMPARE(reading.warnings, warnings);
    QCOMPARE(reading.jog.optionsText(), options);
    QCOMPARE(reading.jog.id, QStringLiteral("J1"));
    QCOMPARE(reading.jog.name, QStringLiteral("X jog"));
    QCOMPARE(reading.jog.axisId, QStringLiteral("A_LX"));
    QCOMPARE(reading.jog.node, QStringLiteral("Stage2X"));
    QCOMPARE(reading.jog.stopCommand, QStringLiteral("Stop"));
}

// Each broken line is named, with its file and line, by the check the program runs at start and
// with -check; the line is then left out of the jog table.
void tst_Jog::checkNamesBrokenLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("messages"); // after "FILE:LINE: "

    const QByteArray head = "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop ";
    QTest::newRow("sound line") << head + "max=1000 hold=B_LS" << QStringList();
    QTest::newRow("no max") << head + "deadzone=0.2" << QStringList {"no max= option"};
    QTest::newRow("max zero") << head + "max=0"
                              << QStringList {"max \"0\" is not a number above 0"};
    QTest::newRow("max not a number")
        << head + "max=fast" << QStringList {"max \"fast\" is not a number above 0"};
    QTest::newRow("max infinite") << head + "max=inf"
                                  << QStringList {"max \"inf\" is not a number above 0"};
    QTest::newRow("dead zone of 1")
        << head + "max=1 deadzone=1"
        << QStringList {"deadzone \"1\" is not a number from 0 to below 1"};
    QTest::newRow("negative dead zone")
        << head + "max=1 deadzone=-0.1"
        << QStringList {"deadzone \"-0.1\" is not a number from 0 to below 1"};
    QTest::newRow("rate 0") << head + "max=1 rate=0"
                            << QStringList {"rate \"0\" is not a number from 0.1 to 100"};
    QTest::newRow("rate above 100")
        << head + "max=1 rate=101" << QStringList {"rate \"101\" is not a number from 0.1 to 100"};
    QTest::newRow("decimals 7") << head + "max=1 decimals=7"
                                << QStringList {"decimals \"7\" is not a whole number from 0 to 6"};
    QTest::newRow("decimals not whole")
        << head + "max=1 decimals=1.5"
        << QStringList {"decimals \"1.5\" is not a whole number from 0 to 6"};
    QTest::newRow("unknown curve")
        << head + "max=1 curve=sine"
        << QStringList {"curve \"sine\" is not linear, quadratic or cubic"};
    QTest::newRow("unknown option")
        << head + "max=1 speed=3" << QStringList {"unknown option \"speed=3\""};
    QTest::newRow("invert takes no value")
        << head + "max=1 invert=1" << QStringList {"unknown option \"invert=1\""};
    QTest::newRow("unknown controller")
        << QByteArray("JOG J1 \"X jog\" C9 A_LX Stage2X \"MoveAt {value}\" Stop max=1")
        << QStringList {"controller \"C9\" does not exist"};
    QTest::newRow("unknown axis") << QByteArray(
        "JOG J1 \"X jog\" C1 A_ZZ Stage2X \"MoveAt {value}\" Stop max=1")
                                  << QStringList {"button \"A_ZZ\" does not exist"};
    QTest::newRow("axis id naming a button")
        << QByteArray("JOG J1 \"X jog\" C1 B_A Stage2X \"MoveAt {value}\" Stop max=1")
        << QStringList {"\"B_A\" is the button \"a\", not an axis"};
    QTest::newRow("unknown hold button")
        << head + "max=1 hold=B_Q" << QStringList {"button \"B_Q\" does not exist"};
    QTest::newRow("hold naming an axis")
        << head + "max=1 hold=A_LY"
        << QStringList {"hold \"A_LY\" is the axis \"lefty\", not a button"};
    QTest::newRow("no stop command")
        << QByteArray("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\"")
        << QStringList {"no stop command", "no max= option"};
    QTest::newRow("command without {value}")
        << QByteArray("JOG J1 \"X jog\" C1 A_LX Stage2X Go Stop max=1")
        << QStringList {"warning: command \"Go\" has no {value}: every value sends the same line"};
    QTest::newRow("id of an action")
        << QByteArray("JOG Mark \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1")
        << QStringList {"Caution !!!! Action of id \"Mark\" had already registered"};
    QTest::newRow("several problems on one line")
        << head + "max=-1 rate=500 decimals=x"
        << QStringList {"max \"-1\" is not a number above 0",
                        "rate \"500\" is not a number from 0.1 to 100",
                        "decimals \"x\" is not a whole number from 0 to 6"};
}

void tst_Jog::checkNamesBrokenLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, messages);

    // The jog line follows the base.
    const QString lineNumber = QString::number(base.count('\n') + 1);
    QFile file(dir_.filePath(QStringLiteral("check.cfg")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(base + line + "\n");
    file.close();
    ConfigStore store;
    QVERIFY(store.read(file.fileName()));

    QStringList expected;
    for (const QString &message : std::as_const(messages))
        expected.append(file.fileName() + u':' + lineNumber + QStringLiteral(": ") + message);
    QCOMPARE(ConfigCheck(store).findings(), expected);

    // A line with problems is left out of the table; a warning leaves it in.
    const bool usable = std::all_of(messages.cbegin(), messages.cend(), [](const QString &m) {
        return m.startsWith(QLatin1String("warning: "));
    });
    if (!usable)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("J1|Mark")));
    const auto tables = loadJogs(store);
    const JogTable &jogs = tables->jogs;
    QCOMPARE(int(jogs.entries().size()), usable ? 1 : 0);
    QCOMPARE(jogs.window().entryCount(), usable ? 1 : 0);
}

// The first JOG line with an id holds it, usable or not, in the table and in the check alike.
void tst_Jog::repeatedIdHeldByTheFirstLine_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QStringList>("loadedNodes");
    QTest::addColumn<QStringList>("firstFindings");

    QTest::newRow("first broken") << QByteArray(
        "JOG J1 \"X jog\" C1 A_LX Stage1 \"M {value}\" Stop")
                                  << QStringList() << QStringList {"no max= option"};
    QTest::newRow("first usable") << QByteArray(
        "JOG J1 \"X jog\" C1 A_LX Stage1 \"M {value}\" Stop max=1")
                                  << QStringList {"Stage1"} << QStringList();
}

void tst_Jog::repeatedIdHeldByTheFirstLine()
{
    QFETCH(QByteArray, first);
    QFETCH(QStringList, loadedNodes);
    QFETCH(QStringList, firstFindings);

    QFile file(dir_.filePath(QStringLiteral("repeated.cfg")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(base + first + "\nJOG J1 \"Y jog\" C1 A_LY Stage2 \"M {value}\" Stop max=1\n");
    file.close();
    ConfigStore store;
    QVERIFY(store.read(file.fileName()));

    const QString at = file.fileName() + u':';
    const int firstLine = int(base.count('\n')) + 1;
    QStringList expected;
    for (const QString &finding : std::as_const(firstFindings))
        expected.append(at + QString::number(firstLine) + QStringLiteral(": ") + finding);
    expected.append(at + QString::number(firstLine + 1)
                    + QStringLiteral(": Caution !!!! Action of id \"J1\" had already registered"));
    QCOMPARE(ConfigCheck(store).findings(), expected);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("J1")));
    if (!firstFindings.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("J1")));
    const auto tables = loadJogs(store);
    QStringList nodes;
    for (const Jog &jog : tables->jogs.entries())
        nodes.append(jog.node);
    QCOMPARE(nodes, loadedNodes);
}

// A second load neither adds the jogs again nor takes their ids for repeats.
void tst_Jog::loadsOnlyOnce()
{
    ConfigStore store;
    store.set(QStringLiteral("JOG"), QStringLiteral("J1"),
              QStringLiteral(" J1 \"X jog\" C1 A_LX Stage1 \"M {value}\" Stop max=1"));
    store.set(QStringLiteral("CONTROLLER"), QStringLiteral("C1"), QStringLiteral(" C1 * *"));
    store.set(QStringLiteral("BUTTON"), QStringLiteral("A_LX"), QStringLiteral(" A_LX leftx LX"));
    const auto tables = loadJogs(store);
    const JogTable &jogs = tables->jogs;
    QCOMPARE(jogs.entries().size(), size_t(1));
    MessageCapture debugOutput;
    tables->load(store);
    QCOMPARE(jogs.entries().size(), size_t(1));
    QCOMPARE(jogs.window().entryCount(), 1);
    QCOMPARE(debugOutput.messages(), QStringList {});
}

void tst_Jog::checkExitsWithOne()
{
    const QString path = dir_.filePath(QStringLiteral("broken.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(base + "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop rate=0\n");
    file.close();

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // Text mode: a Windows program ends its printed lines with CR LF.
    process.start(QStringLiteral(VEXLOR_BINARY),
                  {QStringLiteral("-check"), QStringLiteral("-c"), path},
                  QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QStringList lines
        = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QString at = path + u':' + QString::number(base.count('\n') + 1) + QStringLiteral(": ");
    QCOMPARE(
        lines,
        QStringList({at + "rate \"0\" is not a number from 0.1 to 100", at + "no max= option"}));
}

// ---- Values and stops on the wire -------------------------------------------------------------

void tst_Jog::valuesOnTheWire_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<qint16>("reading");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("linear with the default dead zone")
        << QByteArray("max=1000") << raw(0.55) << QByteArray("500");
    QTest::newRow("quadratic, one decimal")
        << QByteArray("max=1000 deadzone=0 curve=quadratic decimals=1") << qint16(16384)
        << QByteArray("250.0");
    QTest::newRow("cubic, two decimals, negative")
        << QByteArray("max=1000 deadzone=0 curve=cubic decimals=2") << qint16(-16384)
        << QByteArray("-125.01");
    QTest::newRow("inverted") << QByteArray("max=1000 deadzone=0 invert") << qint16(16384)
                              << QByteArray("-500");
    QTest::newRow("lowest reading clamped")
        << QByteArray("max=40 deadzone=0 decimals=1") << qint16(-32768) << QByteArray("-40.0");
}

void tst_Jog::valuesOnTheWire()
{
    QFETCH(QByteArray, options);
    QFETCH(qint16, reading);
    QFETCH(QByteArray, value);

    startWith("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop " + options + "\n");
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, leftX, reading));
    QTRY_COMPARE(received(), QList<QByteArray>({moveLine(value)}));
    QVERIFY(logMessages().contains(QStringLiteral("Stars: Stage2X MoveAt ") + value));
    QVERIFY(moveStick(*pad, leftX, 0));
    QTRY_COMPARE(received(), QList<QByteArray>({moveLine(value), stopLine}));
    QVERIFY(logMessages().contains(QStringLiteral("Stars: Stage2X Stop")));
}

void tst_Jog::equalValueNotSentAgain()
{
    startWith("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=10 rate=100\n");
    auto pad = plugIn();
    QVERIFY(pad);
    // Three readings that give the same value, then another one.
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QVERIFY(moveStick(*pad, leftX, raw(0.56)));
    QVERIFY(moveStick(*pad, leftX, raw(0.57)));
    QVERIFY(moveStick(*pad, leftX, raw(0.91)));
    markThroughPad(*pad);
    QCOMPARE(received(), QList<QByteArray>({moveLine("5"), moveLine("9"), markLine}));
}

// Readings faster than the rate: no more lines than the rate allows in the time taken, and the
// last position of the stick goes out in the end.
void tst_Jog::rateKeepsTheLastValue()
{
    constexpr double rate = 5.0;
    startWith("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000 deadzone=0 "
              "rate=5\n");
    auto pad = plugIn();
    QVERIFY(pad);

    QElapsedTimer clock;
    clock.start();
    constexpr int readings = 30;
    QByteArray last;
    for (int i = 1; i <= readings; ++i) {
        const double v = 0.02 * i;
        QVERIFY(moveStick(*pad, leftX, raw(v)));
        last = QByteArray::number(std::lround(v * 1000));
    }
    QTRY_COMPARE(received().constLast(), moveLine(last));
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qsizetype lines = received().size();
    QVERIFY2(lines <= rate * seconds + 1,
             qPrintable(QStringLiteral("%1 lines in %2 s").arg(lines).arg(seconds)));
    QVERIFY2(lines < readings, qPrintable(QStringLiteral("%1 lines").arg(lines)));
    // Each line is a value of the sweep, in order.
    qint64 previous = 0;
    for (const QByteArray &line : received()) {
        QVERIFY2(line.startsWith(moveLine("")), line.constData());
        const qint64 value = line.mid(moveLine("").size()).toLongLong();
        QVERIFY2(value > previous, line.constData());
        previous = value;
    }

    // Back to rest while a value may still wait: the stop goes at once and nothing follows it.
    QVERIFY(moveStick(*pad, leftX, raw(0.9)));
    QVERIFY(moveStick(*pad, leftX, 0));
    QTRY_COMPARE(received().constLast(), stopLine);
    markThroughPad(*pad);
    const QList<QByteArray> all = received();
    QCOMPARE(all.at(all.size() - 2), stopLine);
    QCOMPARE(all.count(stopLine), 1);
}

void tst_Jog::stopCauses_data()
{
    QTest::addColumn<QString>("cause");

    QTest::newRow("stick back in the dead zone") << "dead zone";
    QTest::newRow("hold button released") << "hold";
    QTest::newRow("controller unplugged") << "unplug";
    QTest::newRow("set switched off") << "set";
    QTest::newRow("set switched off by --Select") << "select";
    QTest::newRow("main window closed") << "close";
    QTest::newRow("Disconnect pressed") << "disconnect";
#ifdef Q_OS_UNIX
    // Windows has no such signals; its console events and the session's end reach the same close
    // through the same watcher.
    QTest::newRow("SIGTERM") << "signal " + QString::number(SIGTERM);
    QTest::newRow("SIGINT") << "signal " + QString::number(SIGINT);
    QTest::newRow("SIGHUP") << "signal " + QString::number(SIGHUP);
#endif
    QTest::newRow("program ends") << "destroy";
}

// Each cause sends the stop once, at once, and a jog at rest sends nothing more.
void tst_Jog::stopCauses()
{
    QFETCH(QString, cause);

    startWith("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000 hold=B_LS\n"
              "DEFAULT_SET JogSET\n"
              "ACTION Idle \"Idle\" Nobody Idle\n"
              "SET Other Idle\n"
              "BUTTON B_B b B\n"
              "ACTION Sel \"Select other\" --Select Other\n"
              "ASSIGN sel C1 B_B 0 1 Sel\n"
              + jogSet);
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(setButton(*pad, leftShoulder, true));
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QTRY_COMPARE(received(), QList<QByteArray>({moveLine("500")}));

    if (cause == QLatin1String("dead zone")) {
        QVERIFY(moveStick(*pad, leftX, raw(0.05)));
        QVERIFY(moveStick(*pad, leftX, raw(-0.09)));
        QVERIFY(setButton(*pad, leftShoulder, false));
        markThroughPad(*pad);
    } else if (cause == QLatin1String("hold")) {
        QVERIFY(setButton(*pad, leftShoulder, false));
        QVERIFY(moveStick(*pad, leftX, raw(0.8)));
        QVERIFY(moveStick(*pad, leftX, 0));
        markThroughPad(*pad);
    } else if (cause == QLatin1String("unplug")) {
        // SDL reports the stick and the hold button back at rest, then the removal.
        QVERIFY(pad->detach());
        QTRY_VERIFY(logMessages().join(u'\n').contains(QLatin1String("Controller Disconnected")));
        markThroughClient();
    } else if (cause == QLatin1String("set")) {
        QVERIFY(setButton(*pad, buttonX, true));
        QVERIFY(logMessages().contains(QStringLiteral("Deactivate JogSET")));
        QVERIFY(moveStick(*pad, leftX, raw(0.8)));
        QVERIFY(moveStick(*pad, leftX, 0));
        markThroughPad(*pad);
    } else if (cause == QLatin1String("select")) {
        QVERIFY(setButton(*pad, buttonB, true));
        QVERIFY(logMessages().contains(QStringLiteral("Select Other")));
        QVERIFY(moveStick(*pad, leftX, raw(0.8)));
        QVERIFY(moveStick(*pad, leftX, 0));
        markThroughPad(*pad);
    } else if (cause == QLatin1String("close")) {
        QVERIFY(body_->close());
        markThroughClient();
    } else if (cause.startsWith(QLatin1String("signal "))) {
        // As the program wires it: the signal closes the window.
        SignalWatcher watcher;
        connect(&watcher, &SignalWatcher::received, body_.get(), &QWidget::close);
        QSignalSpy received(&watcher, &SignalWatcher::received);
        QCOMPARE(::raise(cause.section(u' ', 1).toInt()), 0);
        QVERIFY(received.wait());
        QVERIFY(!body_->isVisible());
        markThroughClient();
    } else if (cause == QLatin1String("disconnect")) {
        // The stop goes out before the connection closes.
        QTest::mouseClick(body_->stars_->connectB, Qt::LeftButton);
        QTRY_COMPARE(server_->clientCount(), 0);
        QCOMPARE(received(), QList<QByteArray>({moveLine("500"), stopLine}));
        QCOMPARE(logMessages().count(QStringLiteral("Stars: Stage2X Stop")), 1);
        return;
    } else {
        body_.reset();
        // The connection ends after the stop went out.
        QTRY_COMPARE(server_->clientCount(), 0);
        QCOMPARE(received(), QList<QByteArray>({moveLine("500"), stopLine}));
        return;
    }
    QCOMPARE(received(), QList<QByteArray>({moveLine("500"), stopLine, markLine}));
    QCOMPARE(logMessages().count(QStringLiteral("Stars: Stage2X Stop")), 1);
}

void tst_Jog::holdButton()
{
    startWith("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000 hold=B_LS\n");
    auto pad = plugIn();
    QVERIFY(pad);

    // Not held: the stick sends nothing, and going back to rest sends no stop either.
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QVERIFY(moveStick(*pad, leftX, raw(0.775)));
    QVERIFY(moveStick(*pad, leftX, 0));
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    markThroughPad(*pad);
    QCOMPARE(received(), QList<QByteArray>({markLine}));

    // Pressing it with the stick out sends the current value at once.
    QVERIFY(setButton(*pad, leftShoulder, true));
    QTRY_COMPARE(received(), QList<QByteArray>({markLine, moveLine("500")}));
    QVERIFY(moveStick(*pad, leftX, raw(0.775)));
    QTRY_COMPARE(received().constLast(), moveLine("750"));
    QVERIFY(setButton(*pad, leftShoulder, false));
    QTRY_COMPARE(received().constLast(), stopLine);

    // Pressed with the stick at rest: nothing until the stick moves.
    QVERIFY(moveStick(*pad, leftX, 0));
    QVERIFY(setButton(*pad, leftShoulder, true));
    markThroughPad(*pad);
    QCOMPARE(received(),
             QList<QByteArray>({markLine, moveLine("500"), moveLine("750"), stopLine, markLine}));
}

void tst_Jog::stopAfterReconnect_data()
{
    QTest::addColumn<bool>("backToRest"); // while the connection is down

    QTest::newRow("stick still out") << false;
    QTest::newRow("stick back at rest meanwhile") << true;
}

// The connection ends while the jog moves: the node may go on moving, so the stop is the first
// line after the next log-in.
void tst_Jog::stopAfterReconnect()
{
    QFETCH(bool, backToRest);

    startWith("STARS_Reconnect 1\n"
              "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000\n");
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QTRY_COMPARE(received(), QList<QByteArray>({moveLine("500")}));

    server_->closeClients();
    QTRY_VERIFY(!body_->stars_->client()->isConnected());
    server_->clearReceived();
    if (backToRest) {
        QVERIFY(moveStick(*pad, leftX, 0));
        // Logged as not sent; it is owed to the node until the next log-in.
        QTRY_VERIFY(
            logMessages().join(u'\n').contains(QLatin1String("Stars: Stage2X Stop (not sent: ")));
    }

    QTRY_VERIFY_WITH_TIMEOUT(body_->stars_->client()->isConnected(), 10000);
    QTRY_VERIFY(!received().isEmpty());
    QCOMPARE(received().constFirst(), stopLine);

    // The jog is at rest afterwards: the next reading out of the dead zone moves it again (once
    // the rate allows a line after the stop).
    QVERIFY(moveStick(*pad, leftX, raw(0.775)));
    QTRY_COMPARE(received(), QList<QByteArray>({stopLine, moveLine("750")}));
}

// A jog id stands in SET lines and follows its set like an action.
void tst_Jog::jogIdsInSets()
{
    startWith("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000\n"
              "SET Other Mark\n"
              "DEFAULT_SET Other\n"
              + jogSet);
    ConfigStore store;
    QVERIFY(store.read(dir_.filePath(QStringLiteral("config.cfg"))));
    QCOMPARE(ConfigCheck(store).findings(), QStringList());
    auto pad = plugIn();
    QVERIFY(pad);
    TableWindow *window = shownJogs();
    QVERIFY(window);
    QCOMPARE(window->cellText(1, 7), QStringLiteral("0"));

    // Its set is off: the stick moves nothing.
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QVERIFY(moveStick(*pad, leftX, 0));
    QVERIFY(setButton(*pad, buttonA, true)); // --Active JogSET
    QVERIFY(setButton(*pad, buttonA, false));
    QCOMPARE(window->cellText(1, 7), QStringLiteral("1"));
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QTRY_COMPARE(received(), QList<QByteArray>({moveLine("500")}));
}

void tst_Jog::jogsWindow()
{
    startWith("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000 curve=cubic "
              "hold=B_LS\n"
              "JOG J2 \"Y jog\" C1 A_LY Stage2Y \"Speed {value}\" \"Halt now\" max=5 decimals=2 "
              "invert\n",
              LogIn::DontWait);
    QCOMPARE(body_->ShowJogs->text(), QStringLiteral("Jogs"));
    TableWindow *window = shownJogs();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->entryCount(), 2);
    const auto row = [window](int r) {
        QStringList cells;
        for (int c = 0; c < 8; ++c)
            cells.append(window->cellText(r, c));
        return cells;
    };
    QCOMPARE(row(0),
             QStringList({"Name", "Controller", "Axis", "Node", "Command", "Stop Command",
                          "Options", "Using"}));
    QCOMPARE(row(1),
             QStringList({"X jog", "C1", "A_LX", "Stage2X", "MoveAt {value}", "Stop",
                          "max=1000 curve=cubic hold=B_LS", "1"}));
    QCOMPARE(row(2),
             QStringList({"Y jog", "C1", "A_LY", "Stage2Y", "Speed {value}", "Halt now",
                          "max=5 decimals=2 invert", "1"}));
}

// Without a server, values and the stop are logged as not sent; nothing is owed for a motion
// that never reached the node, and the first log-in sends nothing for it.
// A stop the connection took but could not put on the wire before it ended (here the server
// stopped reading, and the program dropped the connection once a megabyte waited) did not reach
// the node: it is owed, and is the first line after the next log-in.
void tst_Jog::heldStopLostWithTheConnection()
{
    // A window that does not grow: once the server stops reading, nothing more is acknowledged.
    server_->setReceiveBufferSize(64 * 1024);
    startWith("STARS_Reconnect 1\n"
              "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000\n");
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QTRY_COMPARE(received(), QList<QByteArray>({moveLine("500")}));

    server_->setReading(false);
    Stars *stars = body_->stars_;
    QSignalSpy flushed(stars->client(), &StarsClient::flushed);
    const QString filler(16 * 1024, u'f');
    // Far more than the server's window: the end of it waits unacknowledged.
    for (int i = 0; i < 32; ++i)
        stars->client()->sendCmd(QString(), QStringLiteral("Filler"), filler);
    QVERIFY(stars->client()->isConnected());
    flushed.clear();
    QVERIFY(moveStick(*pad, leftX, 0));
    QTRY_VERIFY(logMessages().contains(QStringLiteral("Stars: Stage2X Stop")));
    for (int i = 0; i < 4096 && stars->client()->isConnected(); ++i)
        stars->client()->sendCmd(QString(), QStringLiteral("Filler"), filler);
    QVERIFY(!stars->client()->isConnected());
    QVERIFY(flushed.isEmpty());

    // What the old connection left unread is not the new connection's.
    server_->resetClients();
    server_->setReading(true);
    server_->clearReceived();
    QTRY_VERIFY_WITH_TIMEOUT(stars->client()->isConnected(), 10000);
    QTRY_VERIFY(!received().isEmpty());
    QCOMPARE(received().constFirst(), stopLine);
    markThroughClient();
    QCOMPARE(received().count(stopLine), 1);
}

// The first line of a log-in is the stop owed from before; when that write finds the connection
// gone again, the log-in is not reported as a success, and the stop stays owed.
void tst_Jog::logInEndedByItsStopIsNotReported()
{
    startWith("STARS_Reconnect 1\n"
              "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000\n");
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QTRY_COMPARE(received(), QList<QByteArray>({moveLine("500")}));

    server_->setMisbehaviour(StarsServer::Misbehaviour::ResetAfterAcceptance);
    server_->closeClients();
    QTRY_VERIFY_WITH_TIMEOUT(
        logMessages().contains(QStringLiteral("Stars: Stage2X Stop (not sent: write failed)")),
        10000);
    QVERIFY(!body_->stars_->client()->isConnected());
    QCOMPARE(logMessages().count(QStringLiteral("Connected To Stars")), 1);
    QVERIFY(!logMessages().join(u'\n').contains(QLatin1String("Reconnected to")));

    server_->setMisbehaviour(StarsServer::Misbehaviour::None);
    server_->clearReceived();
    QTRY_VERIFY_WITH_TIMEOUT(body_->stars_->client()->isConnected(), 10000);
    QTRY_VERIFY(!received().isEmpty());
    QCOMPARE(received().constFirst(), stopLine);
    QCOMPARE(logMessages().count(QStringLiteral("Connected To Stars")), 2);
}

void tst_Jog::unsentValueIsMarked()
{
    server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    startWith("JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000\n",
              LogIn::DontWait);
    auto pad = plugIn();
    QVERIFY(pad);
    QVERIFY(moveStick(*pad, leftX, raw(0.55)));
    QTRY_VERIFY(logMessages().contains(
        QStringLiteral("Stars: Stage2X MoveAt 500 (not sent: not logged in)")));
    QVERIFY(moveStick(*pad, leftX, 0));
    // The marker is dispatched after the return to rest: once it is logged, a stop would be too.
    QVERIFY(setButton(*pad, buttonY, true));
    QTRY_VERIFY(
        logMessages().contains(QStringLiteral("Stars: Marker Here (not sent: not logged in)")));
    QVERIFY(!logMessages().join(u'\n').contains(QLatin1String("Stage2X Stop")));
    QVERIFY(received().isEmpty());
}

QTEST_MAIN(tst_Jog)
#include "tst_jog.moc"
