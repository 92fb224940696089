// Readings from the nodes: the follower and the Readings panel on a real client panel, logged in
// to a STARS-like server on the loopback address that relays the events a node sends to System
// to every node that asked for them with flgon. The nodes are sockets the test drives.
#include "app/configstore.h"
#include "app/framepacer.h"
#include "readings/readingspanel.h"
#include "readings/watcher.h"
#include "readings/watchtable.h"
#include "stars/stars.h"
#include "tests/bodyfixture.h"
#include "tests/panelprobe.h"
#include "tests/scriptednode.h"
#include "tests/virtualgamepad.h"

#include <QAccessible>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Every node logs in with the same key file; the server's challenge 7 picks "k1".
const QByteArray keys = "k0\nk1\nk2\n";
const QColor red(255, 0, 0);

using Node = ScriptedNode;

} // namespace

class tst_Readings : public BodyFixture
{
    Q_OBJECT

public:
    tst_Readings();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void logInAsksOncePerNode();
    void values_data();
    void values();
    void staleAfterDisconnect();
    void silentNodeGetsOneQuery();
    void unansweredQueryAskedAgainAtLogIn();
    void queryLostWithItsNodeAskedAgainOnItsReturn();
    void errorsLoggedOnce();
    void flgonAnswers_data();
    void flgonAnswers();
    void floodShownOncePerFrame();
    void readAtAGlance_data();
    void readAtAGlance();
    void valuesLineUp();
    void atLimitMark();
    void staleRowGreysItsMarks();

    void windowShowsReadings();
    void noWatchChangesNothing();
    void owedStopBeforeTheReadings();
    void nodeThatLeavesIsGreyedAndOwedItsStop();

private:
    // Reads the WATCH lines, builds the client panel, the follower and the Readings panel, and
    // logs the client in.
    void start(const QByteArray &watchLines);
    void logIn();
    // Waits until the client panel has handed on `count` more events and replies in all.
    [[nodiscard]] bool handedOn(qsizetype count);
    [[nodiscard]] QStringList logged() const;
    [[nodiscard]] QList<QByteArray> fromVexlor() const;
    // The words of the marks a row shows, in their order, joined by ", ".
    [[nodiscard]] QString shownMarks(int row) const;

    std::unique_ptr<WatchTable> table_;
    std::unique_ptr<Stars> stars_;
    std::unique_ptr<Watcher> watcher_;
    std::unique_ptr<ReadingsPanel> panel_;
    std::unique_ptr<QSignalSpy> events_;
    std::unique_ptr<QSignalSpy> answers_;
    std::unique_ptr<QSignalSpy> log_;
    qsizetype handed_ = 0;
};

tst_Readings::tst_Readings()
    : BodyFixture(keys, QStringLiteral("all.key"))
{
}

void tst_Readings::initTestCase()
{
    prepare();
}

void tst_Readings::init()
{
    startServer();
    server_->setBounceUnknown(true);
    handed_ = 0;
}

void tst_Readings::cleanup()
{
    body_.reset();
    log_.reset();
    answers_.reset();
    events_.reset();
    panel_.reset();
    watcher_.reset();
    stars_.reset();
    table_.reset();
    stopWindowAndServer();
}

void tst_Readings::start(const QByteArray &watchLines)
{
    const QString path = dir_.filePath(QStringLiteral("watch.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(watchLines);
    file.close();
    ConfigStore store;
    QVERIFY(store.read(path));
    table_ = std::make_unique<WatchTable>();
    table_->load(store);

    stars_ = std::make_unique<Stars>();
    stars_->nameOnStarsLE->setText(QStringLiteral("Vexlor"));
    stars_->keyFileLE->setText(keyFile());
    stars_->hostLE->setText(QStringLiteral("127.0.0.1"));
    stars_->portLE->setText(QString::number(server_->port()));
    watcher_ = std::make_unique<Watcher>();
    watcher_->setup(*table_, [this](const QString &node, const QString &text) {
        return stars_->client()->sendCommand(QString(), node, text)
            == StarsClient::SendResult::Written;
    });
    connect(stars_->client(), &StarsClient::starsIsReady, watcher_.get(), &Watcher::loggedIn);
    connect(stars_->client(), &StarsClient::starsIsNotReady, watcher_.get(), &Watcher::loggedOut);
    connect(stars_->client(), &StarsClient::anyEvent, watcher_.get(), &Watcher::takeEvent);
    connect(stars_->client(), &StarsClient::anyAns, watcher_.get(), &Watcher::takeAnswer);
    panel_ = std::make_unique<ReadingsPanel>(*watcher_);
    panel_->show();
    events_ = std::make_unique<QSignalSpy>(stars_->client(), &StarsClient::anyEvent);
    answers_ = std::make_unique<QSignalSpy>(stars_->client(), &StarsClient::anyAns);
    log_ = std::make_unique<QSignalSpy>(watcher_.get(), &Watcher::log);
    logIn();
}

void tst_Readings::logIn()
{
    const auto flgonAnswers = [this] {
        qsizetype n = 0;
        for (const QList<QVariant> &args : std::as_const(*answers_))
            n += args.at(0).value<AMsg>().command == QLatin1String("flgon") ? 1 : 0;
        return n;
    };
    QSet<QString> nodes;
    for (const Watch &watch : table_->entries())
        nodes.insert(watch.node);
    const qsizetype before = flgonAnswers();
    stars_->connectToStars();
    QTRY_VERIFY(stars_->client()->isConnected());
    // The server answers each flgon; what the nodes send comes after.
    QTRY_COMPARE(flgonAnswers(), before + nodes.size());
    handed_ = events_->count() + answers_->count();
}

bool tst_Readings::handedOn(qsizetype count)
{
    handed_ += count;
    const bool done
        = QTest::qWaitFor([this] { return events_->count() + answers_->count() >= handed_; });
    panel_->flush();
    return done && events_->count() + answers_->count() == handed_;
}

QStringList tst_Readings::logged() const
{
    QStringList lines;
    for (const QList<QVariant> &args : std::as_const(*log_))
        lines.append(args.at(0).toString());
    return lines;
}

QString tst_Readings::shownMarks(int row) const
{
    QStringList words;
    for (const QLabel *mark : {panel_->markLabel(row), panel_->limitLabel(row)}) {
        if (!mark->isHidden())
            words.append(mark->text());
    }
    return words.join(QStringLiteral(", "));
}

QList<QByteArray> tst_Readings::fromVexlor() const
{
    QList<QByteArray> lines;
    for (const QByteArray &line : server_->messageLines()) {
        if (line.startsWith("Vexlor>"))
            lines.append(line);
    }
    return lines;
}

// At every log-in: one flgon per watched node, in file order, then the queries.
void tst_Readings::logInAsksOncePerNode()
{
    start("WATCH X \"Stage X\" Stage2X ask=GetValue\n"
          "WATCH Xb \"Stage X busy\" Stage2X event=Moving\n"
          "WATCH A1 \"Axis 1\" pm16.Ax1 ask=GetPos every=60\n");
    const QList<QByteArray> expected {"Vexlor>System flgon Stage2X", "Vexlor>System flgon pm16.Ax1",
                                      "Vexlor>Stage2X GetValue", "Vexlor>pm16.Ax1 GetPos"};
    QTRY_COMPARE(fromVexlor(), expected);
    // Neither node is connected: the server says so in its answer to each query.
    const QStringList logs {"Readings follow Stage2X, pm16.Ax1",
                            "Reading Stage X from Stage2X: Er: Stage2X is down.",
                            "Reading Axis 1 from pm16.Ax1: Er: pm16 is down."};
    QTRY_COMPARE(logged(), logs);

    // The server forgets the list with the connection: the next log-in asks again.
    server_->closeClients();
    QTRY_VERIFY(!stars_->client()->isConnected());
    logIn();
    QTRY_COMPARE(fromVexlor(), expected + expected);
    // The same errors again are not logged again.
    QTRY_COMPARE(answers_->count(), 8);
    QCOMPARE(logged(), logs + QStringList {"Readings follow Stage2X, pm16.Ax1"});
}

void tst_Readings::values_data()
{
    QTest::addColumn<QByteArray>("watch");
    QTest::addColumn<QList<QByteArray>>("lines"); // sent by the node Stage2X, in order
    QTest::addColumn<int>("handed"); // events and replies that reach the follower
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("mark");

    const QByteArray x = "WATCH X \"Stage X\" Stage2X ";
    using Lines = QList<QByteArray>;
    QTest::newRow("event relayed through flgon, decimals and unit")
        << x + "decimals=3 unit=mm" << Lines {"Stage2X>System _ChangedValue 12.5"} << 1
        << "12.500 mm" << false << "";
    QTest::newRow("event sent straight to Vexlor")
        << x << Lines {"Stage2X>Vexlor _ChangedValue 7"} << 1 << "7" << false << "";
    QTest::newRow("reply to the query")
        << x + "ask=GetValue decimals=1 unit=deg" << Lines {"Stage2X>Vexlor @GetValue -3.26"} << 1
        << "-3.3 deg" << false << "";
    QTest::newRow("event of another name")
        << x + "event=Moved"
        << Lines {"Stage2X>System _Moved 1.5", "Stage2X>System _ChangedValue 9"} << 2 << "1.5"
        << false << "";
    QTest::newRow("text as received, with the unit")
        << x + "decimals=2 unit=K" << Lines {"Stage2X>System _ChangedValue warming up"} << 1
        << "warming up K" << false << "";
    QTest::newRow("the last value is shown")
        << x + "unit=mm"
        << Lines {"Stage2X>System _ChangedValue 1", "Stage2X>Vexlor _ChangedValue 2",
                  "Stage2X>System _ChangedValue 3"}
        << 3 << "3 mm" << false << "";
    QTest::newRow("error reply in red, without the unit")
        << x + "ask=GetValue unit=mm" << Lines {"Stage2X>Vexlor @GetValue Er: Limit switch"} << 1
        << "Er: Limit switch" << true << "";
    QTest::newRow("a value after an error is shown plain")
        << x + "ask=GetValue unit=mm"
        << Lines {"Stage2X>Vexlor @GetValue Er: Limit switch", "Stage2X>System _ChangedValue 4"}
        << 2 << "4 mm" << false << "";
    // The panel answers requests only: a reply or an event named like one of its own commands
    // is the node's.
    QTest::newRow("reply to a query named like a panel command")
        << x + "ask=IsBusy" << Lines {"Stage2X>Vexlor @IsBusy 1"} << 1 << "1" << false << "";
    QTest::newRow("event named like a panel command")
        << x + "event=Help" << Lines {"Stage2X>Vexlor _Help 2"} << 1 << "2" << false << "";
    QTest::newRow("query with a parameter matched by its command word")
        << x + "ask=\"GetValue X1\" decimals=1" << Lines {"Stage2X>Vexlor @GetValue 2.5"} << 1
        << "2.5" << false << "";
    QTest::newRow("reply to another query is not taken")
        << x + "ask=GetValue" << Lines {"Stage2X>Vexlor @GetValue 5", "Stage2X>Vexlor @GetSpeed 6"}
        << 2 << "5" << false << "";
    QTest::newRow("another sender is not taken")
        << x
        << Lines {"Stage2X>Vexlor _ChangedValue 5", "Stage2Y>Vexlor _ChangedValue 6",
                  "Stage2X.ch>Vexlor _ChangedValue 7"}
        << 3 << "5" << false << "";
    QTest::newRow("node with a channel")
        << QByteArray("WATCH X \"Axis\" Stage2X.Ax1 decimals=1")
        << Lines {"Stage2X.Ax1>System _ChangedValue 2", "Stage2X>System _ChangedValue 3"} << 1
        << "2.0" << false << "";
    QTest::newRow("busy 1 marks the reading as moving")
        << x << Lines {"Stage2X>System _ChangedIsBusy 1"} << 1 << "-" << false << "moving";
    QTest::newRow("busy 0 clears the mark")
        << x << Lines {"Stage2X>System _ChangedIsBusy 1", "Stage2X>System _ChangedIsBusy 0"} << 2
        << "-" << false << "";
    QTest::newRow("busy event of another name")
        << x + "busy=Running"
        << Lines {"Stage2X>System _Running 1", "Stage2X>System _ChangedIsBusy 0"} << 2 << "-"
        << false << "moving";
    QTest::newRow("limit 1 marks the reading as at limit")
        << x << Lines {"Stage2X>System _ChangedIsBusy 1", "Stage2X>System _ChangedIsLimit 1"} << 2
        << "-" << false << "moving, at limit";
    QTest::newRow("limit 0 clears its mark")
        << x + "limit=AtEnd" << Lines {"Stage2X>System _AtEnd 1", "Stage2X>System _AtEnd 0"} << 2
        << "-" << false << "";
    QTest::newRow("busy text other than 0 or 1 changes nothing")
        << x << Lines {"Stage2X>System _ChangedIsBusy 1", "Stage2X>System _ChangedIsBusy yes"} << 2
        << "-" << false << "moving";
}

void tst_Readings::values()
{
    QFETCH(QByteArray, watch);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, handed);
    QFETCH(QString, shown);
    QFETCH(bool, error);
    QFETCH(QString, mark);

    Node stage("Stage2X");
    QVERIFY(stage.logIn(server_->port()));
    Node other("Stage2Y");
    QVERIFY(other.logIn(server_->port()));
    start(watch + "\n");
    // The follower asked for the node's events before anything is sent.
    QTRY_VERIFY(!fromVexlor().isEmpty());
    const QLabel *value = panel_->valueLabel(0);
    QCOMPARE(value->text(), QStringLiteral("-"));
    QCOMPARE(panel_->nameLabel(0)->text(), watch.contains("Axis") ? "Axis" : "Stage X");

    for (const QByteArray &line : std::as_const(lines))
        (line.startsWith("Stage2Y") ? other : stage).send(line);
    QVERIFY(handedOn(handed));
    QCOMPARE(value->text(), shown);
    QCOMPARE(value->palette().color(QPalette::Active, QPalette::WindowText) == red, error);
    QCOMPARE(shownMarks(0), mark);
    // A reading that came is fresh.
    QCOMPARE(value->isEnabled(), shown != QLatin1String("-"));
    // Each error is logged; values never are.
    QStringList errors {"Readings follow " + table_->entries().at(0).node};
    for (const QByteArray &line : std::as_const(lines)) {
        if (line.contains(" Er: "))
            errors.append("Reading Stage X from Stage2X: " + line.mid(line.indexOf("Er: ")));
    }
    QCOMPARE(logged(), errors);
}

void tst_Readings::staleAfterDisconnect()
{
    Node stage("Stage2X");
    QVERIFY(stage.logIn(server_->port()));
    start("WATCH X \"Stage X\" Stage2X decimals=3 unit=mm\n");
    QLabel *value = panel_->valueLabel(0);
    // Logged in, nothing received yet: stale (as the next frame shows it).
    panel_->flush();
    QVERIFY(!value->isEnabled());
    QCOMPARE(value->toolTip(), QStringLiteral("Stale: no new value since the log-in"));

    QTRY_VERIFY(!fromVexlor().isEmpty());
    stage.send("Stage2X>System _ChangedValue 12.5");
    QVERIFY(handedOn(1));
    QCOMPARE(value->text(), QStringLiteral("12.500 mm"));
    QVERIFY(value->isEnabled());
    QCOMPARE(value->toolTip(), QString());
    QCOMPARE(value->accessibleDescription(), QString());

    // The connection ends: the last value stays, greyed, and says why.
    server_->closeClients();
    QTRY_VERIFY(!stars_->client()->isConnected());
    panel_->flush();
    QCOMPARE(value->text(), QStringLiteral("12.500 mm"));
    QVERIFY(!value->isEnabled());
    QCOMPARE(value->toolTip(), QStringLiteral("Stale: not logged in to the server"));
    QCOMPARE(value->accessibleDescription(), value->toolTip());

    // Logged in again, it stays stale until a value comes.
    Node again("Stage2X");
    QVERIFY(again.logIn(server_->port()));
    logIn();
    panel_->flush();
    QVERIFY(!value->isEnabled());
    QCOMPARE(value->toolTip(), QStringLiteral("Stale: no new value since the log-in"));
    QCOMPARE(value->accessibleDescription(), value->toolTip());
    QTRY_COMPARE(fromVexlor().count("Vexlor>System flgon Stage2X"), 2);
    again.send("Stage2X>System _ChangedValue 13");
    QVERIFY(handedOn(1));
    QCOMPARE(value->text(), QStringLiteral("13.000 mm"));
    QVERIFY(value->isEnabled());
    QCOMPARE(value->toolTip(), QString());
}

// A node that never answers gets one query, however long it stays silent, while another node's
// queries go on at their interval; its answer lets the next query go.
void tst_Readings::silentNodeGetsOneQuery()
{
    Node stage("Stage2X");
    int asked = 0;
    stage.answer = [&asked](const QByteArray &line) -> QByteArray {
        if (line != "Vexlor>Stage2X GetValue")
            return QByteArray();
        return "Stage2X>Vexlor @GetValue " + QByteArray::number(++asked);
    };
    QVERIFY(stage.logIn(server_->port()));
    Node silent("Quiet");
    QVERIFY(silent.logIn(server_->port()));
    start("WATCH X \"Stage X\" Stage2X ask=GetValue every=0.2\n"
          "WATCH Q \"Quiet one\" Quiet ask=GetValue every=0.2\n");

    QTRY_VERIFY_WITH_TIMEOUT(asked >= 8, 10000);
    QCOMPARE(silent.count("Vexlor>Quiet GetValue"), 1);
    panel_->flush();
    QCOMPARE(panel_->valueLabel(1)->text(), QStringLiteral("-"));

    silent.send("Quiet>Vexlor @GetValue 42");
    QTRY_COMPARE_WITH_TIMEOUT(silent.count("Vexlor>Quiet GetValue"), 2, 10000);
    panel_->flush();
    QCOMPARE(panel_->valueLabel(1)->text(), QStringLiteral("42"));
    // Nothing was logged on the way but the log-in.
    QCOMPARE(logged().size(), 1);
}

// A query still unanswered when the connection ends is not waited for on the next one: the
// log-in asks again.
void tst_Readings::unansweredQueryAskedAgainAtLogIn()
{
    Node silent("Quiet");
    QVERIFY(silent.logIn(server_->port()));
    start("WATCH Q \"Quiet one\" Quiet ask=GetValue\n");
    QTRY_COMPARE(silent.count("Vexlor>Quiet GetValue"), 1);
    // The user disconnects, and connects again.
    stars_->connectToStars();
    QTRY_VERIFY(!stars_->client()->isConnected());
    logIn();
    QTRY_COMPARE(silent.count("Vexlor>Quiet GetValue"), 2);
}

// An error is logged once, not at every query that brings it again; another error, or the same
// one after a value, is logged again. The server's answer for a node that is not connected is
// such an error.
// A query still unanswered when its node leaves the server is lost with it: the node's return
// asks again, and a silent node is not left without a query for good.
void tst_Readings::queryLostWithItsNodeAskedAgainOnItsReturn()
{
    const QString path = dir_.filePath(QStringLiteral("lost.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("WATCH X \"Stage X\" Stage1.X1 ask=GetValue\n");
    file.close();
    ConfigStore store;
    QVERIFY(store.read(path));
    WatchTable table;
    table.load(store);
    Watcher watcher;
    QStringList sent;
    watcher.setup(table, [&sent](const QString &node, const QString &text) {
        sent.append(node + u' ' + text);
        return true;
    });
    const QString query = QStringLiteral("Stage1.X1 GetValue");
    watcher.loggedIn();
    QCOMPARE(sent.count(query), 1);
    // Back without having left: the query is still awaited.
    watcher.nodeReturned(QStringLiteral("Stage1"));
    QCOMPARE(sent.count(query), 1);

    watcher.nodeLeft(QStringLiteral("Stage1"));
    QCOMPARE(sent.count(query), 1);
    watcher.nodeReturned(QStringLiteral("Stage1"));
    QCOMPARE(sent.count(query), 2);
}

void tst_Readings::errorsLoggedOnce()
{
    Node stage("Stage2X");
    QByteArray reply = "Er: Limit switch";
    int asked = 0;
    stage.answer = [&](const QByteArray &line) -> QByteArray {
        ++asked;
        return line == "Vexlor>Stage2X GetValue" ? "Stage2X>Vexlor @GetValue " + reply
                                                 : QByteArray();
    };
    QVERIFY(stage.logIn(server_->port()));
    start("WATCH X \"Stage X\" Stage2X ask=GetValue every=0.2 unit=mm\n"
          "WATCH G \"Gone\" Ghost.Ax1 ask=GetValue every=0.2\n");
    const QString limit = QStringLiteral("Reading Stage X from Stage2X: Er: Limit switch");
    const QString down = QStringLiteral("Reading Gone from Ghost.Ax1: Er: Ghost is down.");

    const auto count = [this](const QString &line) { return logged().count(line); };
    QTRY_VERIFY_WITH_TIMEOUT(asked >= 5, 10000);
    QCOMPARE(count(limit), 1);
    QCOMPARE(count(down), 1);
    panel_->flush();
    QCOMPARE(panel_->valueLabel(1)->text(), QStringLiteral("Er: Ghost is down."));
    QCOMPARE(panel_->valueLabel(1)->palette().color(QPalette::Active, QPalette::WindowText), red);
    // The server keeps answering for the missing node, so its queries go on.
    QTRY_VERIFY_WITH_TIMEOUT(server_->messageLines().count("Vexlor>Ghost.Ax1 GetValue") >= 3,
                             10000);
    QCOMPARE(count(down), 1);

    const QString motorOff = QStringLiteral("Reading Stage X from Stage2X: Er: Motor off");
    reply = "Er: Motor off";
    QTRY_COMPARE_WITH_TIMEOUT(count(motorOff), 1, 10000);
    reply = "2.5";
    QTRY_COMPARE_WITH_TIMEOUT(panel_->valueLabel(0)->text(), QStringLiteral("2.5 mm"), 10000);
    // The error of just before the value.
    reply = "Er: Motor off";
    QTRY_COMPARE_WITH_TIMEOUT(count(motorOff), 2, 10000);
    const int before = asked;
    QTRY_VERIFY_WITH_TIMEOUT(asked >= before + 3, 10000);
    QCOMPARE(count(motorOff), 2);
    QCOMPARE(count(limit), 1);
}

void tst_Readings::flgonAnswers_data()
{
    QTest::addColumn<QByteArray>("answer"); // sent twice by the server
    QTest::addColumn<QStringList>("logged"); // after the log-in line

    QTest::newRow("accepted") << QByteArray("System>Vexlor @flgon Ok:") << QStringList();
    QTest::newRow("already in the list")
        << QByteArray("System>Vexlor @flgon Er: Stage2X is already in the list.") << QStringList();
    QTest::newRow("another error, once")
        << QByteArray("System>Vexlor @flgon Er: Node list is full.")
        << QStringList {"The server does not relay the events asked for: Er: Node list is full."};
}

void tst_Readings::flgonAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, logged);

    start("WATCH X \"Stage X\" Stage2X\n");
    QTRY_VERIFY(!fromVexlor().isEmpty());
    server_->sendLineTo(QStringLiteral("Vexlor"), answer);
    server_->sendLineTo(QStringLiteral("Vexlor"), answer);
    QVERIFY(handedOn(2));
    QCOMPARE(this->logged(), QStringList {"Readings follow Stage2X"} + logged);
    // No reading is an error because of it.
    QCOMPARE(panel_->valueLabel(0)->text(), QStringLiteral("-"));
}

// Thousands of events cost one panel update per frame at most, no log line, and the last value
// is the one shown.
void tst_Readings::floodShownOncePerFrame()
{
    Node stage("Stage2X");
    QVERIFY(stage.logIn(server_->port()));
    start("WATCH X \"Stage X\" Stage2X decimals=2\n");
    QTRY_VERIFY(!fromVexlor().isEmpty());
    QSignalSpy frames(&FramePacer::instance(), &FramePacer::frame);
    const long long before = panel_->updates();

    constexpr int events = 3000;
    QByteArray burst;
    for (int i = 1; i <= events; ++i)
        burst += "Stage2X>System _ChangedValue " + QByteArray::number(i) + '\n';
    stage.send(burst.chopped(1));
    const bool done = QTest::qWaitFor([this] { return events_->count() >= events; }, 10000);
    QVERIFY(done);
    QTRY_COMPARE(panel_->valueLabel(0)->text(), QStringLiteral("3000.00"));
    QVERIFY2(panel_->updates() - before <= frames.count(),
             qPrintable(QStringLiteral("%1 updates in %2 frames")
                            .arg(panel_->updates() - before)
                            .arg(frames.count())));
    QCOMPARE(logged().size(), 1);
}

// What a screen reader reads of a row is what the eye sees: the value, whether it is stale and
// why, and the word of each mark that is shown.
void tst_Readings::readAtAGlance_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("disconnect");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("moving");

    using Lines = QList<QByteArray>;
    const Lines movingValue {"Stage2X>System _ChangedValue 12.5",
                             "Stage2X>System _ChangedIsBusy 1"};
    QTest::newRow("fresh and moving") << movingValue << false << "12.500 mm"
                                      << "" << true;
    QTest::newRow("fresh at rest")
        << Lines {"Stage2X>System _ChangedValue 12.5", "Stage2X>System _ChangedIsBusy 0"} << false
        << "12.500 mm"
        << "" << false;
    QTest::newRow("nothing since the log-in") << Lines {} << false << "- (stale)"
                                              << "Stale: no new value since the log-in" << false;
    QTest::newRow("logged out: the last value and its mark, stale")
        << movingValue << true << "12.500 mm (stale)"
        << "Stale: not logged in to the server" << true;
}

void tst_Readings::readAtAGlance()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, disconnect);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(bool, moving);

    Node stage("Stage2X");
    QVERIFY(stage.logIn(server_->port()));
    start("WATCH X \"Stage X\" Stage2X decimals=3 unit=mm\n");
    QTRY_VERIFY(!fromVexlor().isEmpty());
    for (const QByteArray &line : std::as_const(lines))
        stage.send(line);
    QVERIFY(handedOn(lines.size()));
    if (disconnect) {
        server_->closeClients();
        QTRY_VERIFY(!stars_->client()->isConnected());
    }
    panel_->flush();

    const bool stale = !reason.isEmpty();
    QAccessibleInterface *value = QAccessible::queryAccessibleInterface(panel_->valueLabel(0));
    QVERIFY(value);
    QCOMPARE(value->text(QAccessible::Name), name);
    QCOMPARE(value->text(QAccessible::Description), reason);
    QCOMPARE(panel_->valueLabel(0)->toolTip(), reason);
    QCOMPARE(panel_->valueLabel(0)->font().strikeOut(), stale);
    // "(stale)" stands in the row itself, and says why as well.
    QAccessibleInterface *staleMark = QAccessible::queryAccessibleInterface(panel_->staleLabel(0));
    QVERIFY(staleMark);
    QCOMPARE(staleMark->state().invisible, !stale);
    QCOMPARE(staleMark->text(QAccessible::Name), QStringLiteral("(stale)"));
    QCOMPARE(staleMark->text(QAccessible::Description), reason);
    QCOMPARE(panel_->staleLabel(0)->toolTip(), reason);

    QAccessibleInterface *mark = QAccessible::queryAccessibleInterface(panel_->markLabel(0));
    QVERIFY(mark);
    QCOMPARE(mark->state().invisible, !moving);
    if (moving) {
        QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("moving"));
        QCOMPARE(mark->state().disabled, stale);
    }
    QAccessibleInterface *limit = QAccessible::queryAccessibleInterface(panel_->limitLabel(0));
    QVERIFY(limit);
    QVERIFY(limit->state().invisible);
}

// Values are larger than their labels, and their digits line up from row to row: right-aligned
// in one column, in digits of one width, the points of values with the same decimals and unit
// stand one above the other.
void tst_Readings::valuesLineUp()
{
    Node x("Stage2X");
    QVERIFY(x.logIn(server_->port()));
    Node y("Stage2Y");
    QVERIFY(y.logIn(server_->port()));
    start("WATCH X \"X\" Stage2X decimals=3 unit=mm\n"
          "WATCH Y \"Stage Y, long label\" Stage2Y decimals=3 unit=mm\n");
    QTRY_VERIFY(!fromVexlor().isEmpty());
    x.send("Stage2X>System _ChangedValue 1.25");
    y.send("Stage2Y>System _ChangedValue -10387.5");
    QVERIFY(handedOn(2));

    const auto pointAt = [this](int row) {
        const QLabel *label = panel_->valueLabel(row);
        const QString text = label->text();
        const int right = label->mapTo(panel_.get(), label->contentsRect().topRight()).x();
        return right - label->fontMetrics().horizontalAdvance(text.mid(text.indexOf(u'.')));
    };
    for (const QString &later : {QStringLiteral("8.888"), QStringLiteral("1.111")}) {
        x.send("Stage2X>System _ChangedValue " + later.toLatin1());
        QVERIFY(handedOn(1));
        QCOMPARE(panel_->valueLabel(0)->text(), later + " mm");
        QTRY_COMPARE(pointAt(0), pointAt(1));
    }
    const QFont value = panel_->valueLabel(0)->font();
    QVERIFY2(QFontInfo(value).pixelSize() > QFontInfo(panel_->nameLabel(0)->font()).pixelSize(),
             qPrintable(QFontInfo(value).family()));
    const QFontMetricsF metrics(value);
    for (char digit = '1'; digit <= '9'; ++digit)
        QCOMPARE(metrics.horizontalAdvance(QLatin1Char(digit)), metrics.horizontalAdvance(u'0'));
}

// "at limit" stands beside "moving", each with its word, and goes when the node leaves its limit.
void tst_Readings::atLimitMark()
{
    Node stage("Stage2Y");
    QVERIFY(stage.logIn(server_->port()));
    start("WATCH X \"Stage X\" Stage2X\n"
          "WATCH Y \"Stage Y\" Stage2Y\n");
    QTRY_VERIFY(!fromVexlor().isEmpty());
    stage.send("Stage2Y>System _ChangedIsLimit 1");
    QVERIFY(handedOn(1));
    QAccessibleInterface *limit = QAccessible::queryAccessibleInterface(panel_->limitLabel(1));
    QVERIFY(limit);
    QVERIFY(!limit->state().invisible);
    QCOMPARE(limit->text(QAccessible::Name), QStringLiteral("at limit"));
    QVERIFY(QAccessible::queryAccessibleInterface(panel_->limitLabel(0))->state().invisible);
    QVERIFY(QAccessible::queryAccessibleInterface(panel_->markLabel(1))->state().invisible);
    // Both marks at once, each in its own place and colour.
    stage.send("Stage2Y>System _ChangedIsBusy 1");
    QVERIFY(handedOn(1));
    QCOMPARE(shownMarks(1), QStringLiteral("moving, at limit"));
    const auto colourOf = [](const QLabel *label) {
        return label->palette().color(QPalette::Active, QPalette::WindowText);
    };
    QVERIFY(colourOf(panel_->limitLabel(1)) != colourOf(panel_->markLabel(1)));
    QVERIFY(panel_->limitLabel(1)->x() > panel_->markLabel(1)->x());
    stage.send("Stage2Y>System _ChangedIsLimit 0");
    QVERIFY(handedOn(1));
    QVERIFY(limit->state().invisible);
    QCOMPARE(shownMarks(1), QStringLiteral("moving"));
}

// Marks from before the connection ended may no longer hold: they stay where they are, greyed
// like the value, until the node says again after the next log-in.
void tst_Readings::staleRowGreysItsMarks()
{
    Node stage("Stage2Y");
    QVERIFY(stage.logIn(server_->port()));
    start("WATCH Y \"Stage Y\" Stage2Y\n");
    QTRY_VERIFY(!fromVexlor().isEmpty());
    stage.send("Stage2Y>System _ChangedIsBusy 1");
    stage.send("Stage2Y>System _ChangedIsLimit 1");
    stage.send("Stage2Y>System _ChangedValue 4");
    QVERIFY(handedOn(3));
    QCOMPARE(shownMarks(0), QStringLiteral("moving, at limit"));
    QVERIFY(panel_->markLabel(0)->isEnabled());
    QVERIFY(panel_->limitLabel(0)->isEnabled());

    server_->closeClients();
    QTRY_VERIFY(!stars_->client()->isConnected());
    panel_->flush();
    QVERIFY(!panel_->valueLabel(0)->isEnabled());
    QCOMPARE(shownMarks(0), QStringLiteral("moving, at limit"));
    QVERIFY(!panel_->markLabel(0)->isEnabled());
    QVERIFY(!panel_->limitLabel(0)->isEnabled());
}

// The panel sits below the table buttons and above the controllers and the log; it shows what
// the node sends, and greys it when the connection ends.
void tst_Readings::windowShowsReadings()
{
    Node stage("Stage2X");
    QVERIFY(stage.logIn(server_->port()));
    startBody("WATCH X \"Stage X\" Stage2X decimals=3 unit=mm\n"
              "WATCH Y \"Stage Y\" Stage2Y\n");
    auto *panel = body_->findChild<ReadingsPanel *>();
    QVERIFY(panel);
    QCOMPARE(panel->title(), QStringLiteral("Readings"));
    QTRY_VERIFY(panel->isVisible());
    const auto top = [this](const QWidget *w) { return w->mapTo(body_.get(), QPoint()).y(); };
    QVERIFY(top(panel) >= top(body_->ShowActions) + body_->ShowActions->height());
    QVERIFY(top(panel) + panel->height() <= top(body_->logA_));
    QVERIFY(top(panel) + panel->height() <= top(body_->padsArea_));
    QCOMPARE(panel->nameLabel(0)->text(), QStringLiteral("Stage X"));
    QCOMPARE(panel->nameLabel(1)->text(), QStringLiteral("Stage Y"));

    QTRY_COMPARE(server_->messageLines().count("Vexlor>System flgon Stage2X"), 1);
    QTRY_VERIFY(logMessages(*body_).contains(QStringLiteral("Readings follow Stage2X, Stage2Y")));
    stage.send("Stage2X>System _ChangedValue 12.5");
    stage.send("Stage2X>System _ChangedIsBusy 1");
    QTRY_COMPARE(latestText(panel->valueLabel(0)), QStringLiteral("12.500 mm"));
    QTRY_COMPARE(panel->markLabel(0)->text(), QStringLiteral("moving"));
    QVERIFY(panel->valueLabel(0)->isEnabled());
    QVERIFY(panel->markLabel(0)->isEnabled());
    QCOMPARE(panel->valueLabel(1)->text(), QStringLiteral("-"));

    // The server may first tell that the node left, then the program's own connection ends: the
    // panel shows the one, then the other, on its next frame.
    server_->closeClients();
    QTRY_VERIFY(!body_->stars_->client()->isConnected());
    QTRY_COMPARE(panel->valueLabel(0)->accessibleDescription(),
                 QStringLiteral("Stale: not logged in to the server"));
    QVERIFY(!panel->valueLabel(0)->isEnabled());
    QCOMPARE(panel->valueLabel(0)->text(), QStringLiteral("12.500 mm"));
    // The mark is as old as the value.
    QCOMPARE(panel->markLabel(0)->text(), QStringLiteral("moving"));
    QVERIFY(!panel->markLabel(0)->isEnabled());
}

// Without a WATCH line the window has no panel and sends nothing of the kind.
void tst_Readings::noWatchChangesNothing()
{
    startBody("ACTION Mark \"Mark\" Marker Here\n");
    QVERIFY(!body_->findChild<ReadingsPanel *>());
    body_->stars_->client()->sendCmd(QString(), QStringLiteral("Marker"), QStringLiteral("Here"));
    QTRY_VERIFY(!server_->messageLines().isEmpty());
    QCOMPARE(server_->messageLines(), QList<QByteArray> {"Vexlor>Marker Here"});
    for (const QString &line : logMessages(*body_))
        QVERIFY2(!line.contains(QLatin1String("Readings")), qPrintable(line));
}

// A jog that was moving when the connection ended owes its stop: that is the first line after
// the next log-in, before the readings' requests.
void tst_Readings::owedStopBeforeTheReadings()
{
    startBody("CONTROLLER C1 \"*\" \"*\"\n"
              "BUTTON A_LX leftx \"Left X\"\n"
              "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Stop max=1000\n"
              "WATCH X \"Stage X\" Stage2X ask=GetValue\n");
    VirtualGamepad pad(QStringLiteral("Jog Pad"));
    QVERIFY(pad.isAttached());
    QTRY_COMPARE(body_->padsLayout_->count(), 1);
    QTRY_VERIFY(panelValueLabel(*body_, 0, QStringLiteral("leftx")));
    QTRY_VERIFY(!latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))).isEmpty());
    QVERIFY(pad.setAxis(0, 18022));
    QTRY_VERIFY(server_->messageLines().contains("Vexlor>Stage2X MoveAt 500"));

    server_->closeClients();
    QTRY_VERIFY(!body_->stars_->client()->isConnected());
    server_->clearReceived();
    body_->stars_->connectToStars();
    QTRY_VERIFY(body_->stars_->client()->isConnected());
    // The node is not on the server: its stop bounces, and goes once more when the server says
    // it follows the node (which may have logged in between the two).
    QTRY_COMPARE(server_->messageLines().size(), 4);
    QCOMPARE(server_->messageLines(),
             QList<QByteArray>({"Vexlor>Stage2X Stop", "Vexlor>System flgon Stage2X",
                                "Vexlor>Stage2X GetValue", "Vexlor>Stage2X Stop"}));
}

// The server says the node left: its readings grey with the reason, a jog that was moving owes
// its stop to the node's return, which sends that stop first and then asks again. The
// server's word comes from the node's own name without its channel.
void tst_Readings::nodeThatLeavesIsGreyedAndOwedItsStop()
{
    // The motor is a channel of its controller's node: the controller gets its lines.
    Node motor("Stage1");
    QVERIFY(motor.logIn(server_->port()));
    int asked = 0;
    motor.answer = [&asked](const QByteArray &line) -> QByteArray {
        if (line != "Vexlor>Stage1.X1 GetValue")
            return QByteArray();
        return "Stage1.X1>Vexlor @GetValue " + QByteArray::number(++asked);
    };
    Node &controller = motor;
    startBody("CONTROLLER C1 \"*\" \"*\"\n"
                "BUTTON A_LX leftx \"Left X\"\n"
                "JOG J1 \"X jog\" C1 A_LX Stage1.X1 \"MoveAt {value}\" Stop max=1000\n"
                "WATCH X \"Stage X\" Stage1.X1 ask=GetValue unit=mm\n");
    auto *panel = body_->findChild<ReadingsPanel *>();
    QVERIFY(panel);
    QTRY_COMPARE(latestText(panel->valueLabel(0)), QStringLiteral("1 mm"));
    // The reading's own node, and the node without its channel for its coming and going.
    QTRY_COMPARE(server_->messageLines().count("Vexlor>System flgon Stage1"), 1);
    QCOMPARE(server_->messageLines().count("Vexlor>System flgon Stage1.X1"), 1);

    VirtualGamepad pad(QStringLiteral("Jog Pad"));
    QVERIFY(pad.isAttached());
    QTRY_VERIFY(panelValueLabel(*body_, 0, QStringLiteral("leftx")));
    QTRY_VERIFY(!latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))).isEmpty());
    QVERIFY(pad.setAxis(0, 18022));
    QTRY_COMPARE(motor.count("Vexlor>Stage1.X1 MoveAt 500"), 1);

    controller.send("Stage1>Vexlor _Disconnected");
    QTRY_VERIFY(!panel->valueLabel(0)->isEnabled());
    QCOMPARE(panel->valueLabel(0)->accessibleDescription(),
             QStringLiteral("Stale: Stage1 left the server"));
    QTRY_VERIFY(logMessages(*body_).contains(
        QStringLiteral("Stage1 left the server while moving: its stop goes out when it is back")));
    QCOMPARE(motor.count("Vexlor>Stage1.X1 Stop"), 0);

    controller.send("Stage1>Vexlor _Connected");
    QTRY_COMPARE(asked, 2);
    QTRY_COMPARE(latestText(panel->valueLabel(0)), QStringLiteral("2 mm"));
    QVERIFY(panel->valueLabel(0)->isEnabled());
    QVERIFY(logMessages(*body_).contains(QStringLiteral("Stage1 is back on the server")));
    const QList<QByteArray> after = motor.lines();
    const qsizetype stop = after.indexOf("Vexlor>Stage1.X1 Stop");
    QVERIFY2(stop >= 0, "the owed stop went out");
    QVERIFY(stop < after.lastIndexOf("Vexlor>Stage1.X1 GetValue"));
}

QTEST_MAIN(tst_Readings)
#include "tst_readings.moc"
