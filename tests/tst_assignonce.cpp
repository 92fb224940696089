// Keys for real sticks, which jitter and rest off zero: assignments that fire once per entry
// into their conditions, and axis dead zones. Run through the real main window, SDL's virtual
// controllers and a STARS-like server on the loopback address. A file without these keys must
// send what it always sent: a scripted run of the example configuration is compared with the
// lines it sent before they existed.
#include "app/configstore.h"
#include "mapping/body.h"
#include "stars/stars.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

namespace {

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
    const char *element = "";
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

} // namespace

class tst_AssignOnce : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exampleRunSendsTheRecordedLines();

private:
    void startWith(const QByteArray &config);
    [[nodiscard]] std::unique_ptr<VirtualGamepad> plugIn(const QString &name);
    // Sets one input and waits until the controller's panel shows that the pump took it.
    void play(const Step &step);

    QTemporaryDir dir_;
    std::unique_ptr<StarsServer> server_;
    std::unique_ptr<Body> body_;
    std::vector<std::unique_ptr<VirtualGamepad>> pads_;
};

void tst_AssignOnce::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
    QVERIFY(dir_.isValid());
    QFile keyFile(dir_.filePath(QStringLiteral("Vexlor.key")));
    QVERIFY(keyFile.open(QIODevice::WriteOnly));
    QVERIFY(keyFile.write("k0\nkey-1\n") > 0);
}

void tst_AssignOnce::init()
{
    server_ = std::make_unique<StarsServer>();
    QVERIFY(server_->listen());
    server_->setKeyFile(dir_.filePath(QStringLiteral("Vexlor.key")));
}

void tst_AssignOnce::cleanup()
{
    pads_.clear();
    body_.reset();
    server_.reset();
}

void tst_AssignOnce::startWith(const QByteArray &config)
{
    const QString path = dir_.filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(config);
    file.write("\nSTARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(server_->port())
               + "\nKey_File_Name \"" + dir_.filePath(QStringLiteral("Vexlor.key")).toUtf8()
               + "\"\n");
    file.close();

    ConfigStore store;
    QVERIFY(store.read(path));
    body_ = std::make_unique<Body>(store);
    body_->show();
    QTRY_VERIFY(body_->stars_->isConnected());
}

std::unique_ptr<VirtualGamepad> tst_AssignOnce::plugIn(const QString &name)
{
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
    QVERIFY2(label, step.element);
    const QString before = label->text();
    const qsizetype axis = axisNames.indexOf(element);
    if (axis >= 0)
        QVERIFY(pads_.at(step.pad)->setAxis(int(axis), qint16(step.value)));
    else
        QVERIFY(pads_.at(step.pad)->setButton(int(buttonNames.indexOf(element)), step.value != 0));
    QTRY_VERIFY2(label->text() != before,
                 qPrintable(QStringLiteral("%1 = %2 on controller %3 not taken")
                                .arg(element)
                                .arg(step.value)
                                .arg(step.pad)));
}

void tst_AssignOnce::exampleRunSendsTheRecordedLines()
{
    QFile example(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    startWith(example.readAll());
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

QTEST_MAIN(tst_AssignOnce)
#include "tst_assignonce.moc"
