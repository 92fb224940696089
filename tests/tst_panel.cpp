// The panel without a window: built from a configuration, wired to a STARS client on its own,
// logged in to a real server on the loopback address; controllers are plain records. A panel can
// be built, dropped and built again on the same connection.
#include "app/configstore.h"
#include "panel/panel.h"
#include "stars/starsclient.h"
#include "tests/fakepad.h"
#include "tests/scriptednode.h"
#include "tools/starslite/starsserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

const QByteArray config = "CONTROLLER C1 \"*\" \"*\"\n"
                          "BUTTON A_LX leftx \"Left X\"\n"
                          "JOG J1 \"X jog\" C1 A_LX Stage1.X1 \"MoveAt {value}\" Stop max=1000\n"
                          "WATCH X \"Stage X\" Stage1.X1 ask=GetValue\n"
                          "REMOTE_LOCK Scan1\n";

} // namespace

class tst_Panel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logInSendsStopsBeforeQueries();
    void builtTwiceOnOneConnection();

private:
    [[nodiscard]] std::unique_ptr<Panel> makePanel();
    void stick(Panel &panel, double reading);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<StarsServer> server_;
    std::unique_ptr<StarsClient> client_;
    std::unique_ptr<ConfigStore> store_;
    FakePad pad_ {QStringLiteral("C1"), 7};
};

void tst_Panel::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    const QString keyFile = dir_->filePath(QStringLiteral("Vexlor.key"));
    QFile keys(keyFile);
    QVERIFY(keys.open(QIODevice::WriteOnly));
    keys.write("k0\nk1\nk2\n");
    keys.close();
    server_ = std::make_unique<StarsServer>();
    server_->setKeyFile(keyFile);
    server_->setBounceUnknown(true);
    QVERIFY(server_->listen());

    const QString path = dir_->filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(config);
    file.close();
    store_ = std::make_unique<ConfigStore>();
    QVERIFY(store_->read(path));

    client_ = std::make_unique<StarsClient>();
    client_->setNodeName(QStringLiteral("Vexlor"));
    client_->setKeyFile(keyFile);
    client_->setHost(QStringLiteral("127.0.0.1"));
    client_->setPort(QString::number(server_->port()));
}

void tst_Panel::cleanup()
{
    client_.reset();
    server_.reset();
    dir_.reset();
}

std::unique_ptr<Panel> tst_Panel::makePanel()
{
    return std::make_unique<Panel>(*store_, *client_);
}

// Out of the dead zone of 0.1, a reading of 0.55 is half the jog's maximum.
void tst_Panel::stick(Panel &panel, double reading)
{
    pad_.set(QStringLiteral("A_LX"), reading);
    panel.padChanged(pad_, QStringLiteral("A_LX"), reading);
}

// A jog moving when the connection ends owes its stop: at the next log-in it is the first line,
// before the requests to follow nodes and the readings' query.
void tst_Panel::logInSendsStopsBeforeQueries()
{
    ScriptedNode motor("Stage1");
    QVERIFY(motor.logIn(server_->port()));
    const std::unique_ptr<Panel> panel = makePanel();
    client_->connectToStars();
    QTRY_VERIFY(client_->isConnected());
    QTRY_VERIFY(server_->messageLines().contains("Vexlor>Stage1.X1 GetValue"));
    stick(*panel, 0.55);
    QTRY_COMPARE(motor.count("Vexlor>Stage1.X1 MoveAt 500"), 1);

    server_->closeClients();
    QTRY_VERIFY(!client_->isConnected());
    QVERIFY(motor.logIn(server_->port()));
    server_->clearReceived();
    client_->connectToStars();
    QTRY_VERIFY(client_->isConnected());
    QTRY_VERIFY(server_->messageLines().contains("Vexlor>Stage1.X1 GetValue"));
    const QList<QByteArray> lines = server_->messageLines();
    QCOMPARE(lines.first(), QByteArray("Vexlor>Stage1.X1 Stop"));
    QVERIFY(lines.indexOf("Vexlor>System flgon Stage1") > 0);
}

// The first panel stops its moving jog when it goes; the second moves it again and answers the
// lock requests itself, on the connection the first logged in.
void tst_Panel::builtTwiceOnOneConnection()
{
    ScriptedNode motor("Stage1");
    QVERIFY(motor.logIn(server_->port()));
    ScriptedNode scan("Scan1");
    QVERIFY(scan.logIn(server_->port()));
    std::unique_ptr<Panel> panel = makePanel();
    client_->connectToStars();
    QTRY_VERIFY(client_->isConnected());
    stick(*panel, 0.55);
    QTRY_COMPARE(motor.count("Vexlor>Stage1.X1 MoveAt 500"), 1);

    panel.reset();
    QTRY_COMPARE(motor.count("Vexlor>Stage1.X1 Stop"), 1);

    panel = makePanel();
    stick(*panel, 0.64);
    QTRY_COMPARE(motor.count("Vexlor>Stage1.X1 MoveAt 600"), 1);
    scan.send("Scan1>Vexlor Lock scan running");
    QTRY_COMPARE(scan.count("Vexlor>Scan1 @Lock Ok:"), 1);
    QVERIFY(panel->remoteLock().isLocked());
    // The lock stops what moves, and holds the next move back.
    QTRY_COMPARE(motor.count("Vexlor>Stage1.X1 Stop"), 2);
    scan.send("Scan1>Vexlor IsLocked");
    QTRY_COMPARE(scan.count("Vexlor>Scan1 @IsLocked 1"), 1);
}

QTEST_MAIN(tst_Panel)
#include "tst_panel.moc"
