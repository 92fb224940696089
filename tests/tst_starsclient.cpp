// The STARS client on its own: no widget and no GUI application, only a real server on the
// loopback address.
#include "stars/starsclient.h"
#include "tools/starslite/starsserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The login name. The tests write it out again in the protocol lines they send and expect, so a
// change here must be made there too.
const QString node = QStringLiteral("Vexlor");
// Only log messages in exactly this colour are collected by the handler in init(); another shade
// of red would be missed.
const QColor red(255, 0, 0);

} // namespace

class tst_StarsClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logsInAndTalksWithoutAWidget();
    void hostTrimmedBeforeItIsUsed();
    void unusableServerIsSaid_data();
    void unusableServerIsSaid();
    void verboseLinesReachALateListener();

private:
    bool logIn();

    // Declared so that reverse destruction order matches cleanup(): client first, then server,
    // then the folder with the key file.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<StarsServer> server_;
    std::unique_ptr<StarsClient> client_;
    QStringList redLogs_;
};

// Gives each test a fresh key file, a listening server and a client set up for it but not yet
// connected. A failed QVERIFY here makes Qt Test skip the test function.
void tst_StarsClient::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    const QString keyFile = dir_->filePath(QStringLiteral("Vexlor.key"));
    QFile keys(keyFile);
    QVERIFY(keys.open(QIODevice::WriteOnly));
    keys.write("k0\nk1\nk2\n");
    // Closing flushes the keys to disk before server and client are given the path. Both use the
    // same file, so their keys agree.
    keys.close();
    server_ = std::make_unique<StarsServer>();
    QVERIFY(server_->listen());
    server_->setKeyFile(keyFile);

    client_ = std::make_unique<StarsClient>();
    client_->setNodeName(node);
    client_->setKeyFile(keyFile);
    client_->setHost(QStringLiteral("127.0.0.1"));
    // The port is asked of the server, so listen() has to come first.
    client_->setPort(QString::number(server_->port()));
    connect(client_.get(), qOverload<const QString &, const QColor &>(&StarsClient::log), this,
            [this](const QString &msg, const QColor &c) {
                if (c == red)
                    redLogs_.append(msg);
            });
}

void tst_StarsClient::cleanup()
{
    client_.reset();
    server_.reset();
    dir_.reset();
    // Cleared after the client is gone, so that even a message logged during its destruction
    // cannot carry over into the next test.
    redLogs_.clear();
}

// Starts a connection and runs the event loop until the client is connected, reports
// starsIsNotReady, or qWaitFor times out. Only the first outcome gives true, hence the second
// isConnected() check at the end.
bool tst_StarsClient::logIn()
{
    // The spy must exist before connectToStars(), or an end reported during that call would be
    // missed and the wait would run to its timeout.
    QSignalSpy ended(client_.get(), &StarsClient::starsIsNotReady);
    client_->connectToStars();
    const bool settled
        = QTest::qWaitFor([&] { return client_->isConnected() || !ended.isEmpty(); });
    return settled && client_->isConnected();
}

void tst_StarsClient::logsInAndTalksWithoutAWidget()
{
    QVERIFY(!qobject_cast<QGuiApplication *>(QCoreApplication::instance()));
    QSignalSpy shown(client_.get(), &StarsClient::shownStateChanged);
    QSignalSpy ready(client_.get(), &StarsClient::starsIsReady);
    QSignalSpy serverLogIn(server_.get(), &StarsServer::loggedIn);
    QCOMPARE(client_->shownState(), int(ConnectStat::Disconnected));

    QVERIFY(logIn());
    QCOMPARE(ready.size(), 1);
    QCOMPARE(serverLogIn.size(), 1);
    QCOMPARE(serverLogIn.at(0).at(0).toString(), node);
    QCOMPARE(client_->shownState(), int(ConnectStat::Connected));
    QCOMPARE(shown.last().at(0).toInt(), int(ConnectStat::Connected));

    // A command goes out under the node's name; the node's answer comes back as a reply.
    QSignalSpy answers(client_.get(), &StarsClient::anyAns);
    QSignalSpy asks(client_.get(), &StarsClient::anyAsk);
    QCOMPARE(client_->sendCommand(QString(), QStringLiteral("Shutter"), QStringLiteral("SetValue"),
                                  QStringLiteral("1")),
             StarsClient::SendResult::Written);
    // The line travels over a socket and needs the event loop, so the check is repeated until it
    // holds or times out.
    QTRY_VERIFY(server_->receivedLines().contains("Vexlor>Shutter SetValue 1"));
    server_->sendLine("Shutter>Vexlor @SetValue Ok:");
    QVERIFY(answers.wait());
    QCOMPARE(answers.at(0).at(0).value<AMsg>().fromFull, QStringLiteral("Shutter"));

    // A request the client knows is answered here; one it does not know is handed on.
    server_->sendLine("Scan1>Vexlor Hello");
    QTRY_VERIFY(server_->receivedLines().contains(
        "Vexlor>Scan1 @Hello Hello! I am Vexlor. Nice to meet you!"));
    server_->sendLine("Scan1>Vexlor GetValue");
    QVERIFY(asks.wait());
    // This also shows that Hello was not handed on: it was sent earlier and would otherwise be the
    // first entry.
    QCOMPARE(asks.at(0).at(0).value<AMsg>().command, QStringLiteral("GetValue"));

    // Disconnect: what is sent at aboutToClose still goes out before the connection ends.
    QSignalSpy notReady(client_.get(), &StarsClient::starsIsNotReady);
    connect(client_.get(), &StarsClient::aboutToClose, this, [this] {
        client_->sendCmd(QString(), QStringLiteral("Stage1"), QStringLiteral("Stop"));
    });
    // The same call that logs in ends the connection when the client is already connected.
    client_->connectToStars();
    QVERIFY(notReady.wait());
    QCOMPARE(client_->shownState(), int(ConnectStat::Disconnected));
    QVERIFY(!client_->isConnected());
    QTRY_VERIFY(server_->receivedLines().contains("Vexlor>Stage1 Stop"));
    QCOMPARE(
        client_->sendCommand(QString(), QStringLiteral("Shutter"), QStringLiteral("SetValue 0")),
        StarsClient::SendResult::NotConnected);
    // Neither the session, the wanted disconnect nor the refused send may have logged anything in
    // red.
    QVERIFY(redLogs_.isEmpty());
}

void tst_StarsClient::hostTrimmedBeforeItIsUsed()
{
    QSignalSpy changed(client_.get(), &StarsClient::settingsChanged);
    // The blanks are kept at first and this counts as one change. Connecting then trims the host,
    // which is the second settingsChanged expected below.
    client_->setHost(QStringLiteral(" 127.0.0.1\t"));
    QCOMPARE(changed.size(), 1);
    QVERIFY(logIn());
    QCOMPARE(client_->host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(changed.size(), 2);
}

void tst_StarsClient::unusableServerIsSaid_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("said");

    QTest::newRow("no host") << ""
                             << "6057"
                             << "No server host given: not connecting";
    // Blanks alone are treated like an empty host, with the same message.
    QTest::newRow("blanks for a host") << "  "
                                       << "6057"
                                       << "No server host given: not connecting";
    // 0 and 70000 are readable numbers, but fall just below and well above the accepted range of 1
    // to 65535.
    QTest::newRow("port 0") << "127.0.0.1"
                            << "0"
                            << "Port \"0\" is not a number from 1 to 65535: not connecting";
    QTest::newRow("port beyond the range")
        << "127.0.0.1"
        << "70000"
        << "Port \"70000\" is not a number from 1 to 65535: not connecting";
    QTest::newRow("no port") << "127.0.0.1"
                             << ""
                             << "Port \"\" is not a number from 1 to 65535: not connecting";
}

void tst_StarsClient::unusableServerIsSaid()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, said);

    QSignalSpy shown(client_.get(), &StarsClient::shownStateChanged);
    client_->setHost(host);
    client_->setPort(port);
    client_->connectToStars();
    // Comparing the whole list requires the message to appear once and no other red message beside
    // it.
    QCOMPARE(redLogs_, QStringList {said});
    // The shown state must not even pass through Connecting, which would leave an entry in the
    // spy.
    QVERIFY(shown.isEmpty());
    QVERIFY(!client_->isRetrying());

    // Nothing was started: the next request with a usable server logs in.
    client_->setHost(QStringLiteral("127.0.0.1"));
    client_->setPort(QString::number(server_->port()));
    QVERIFY(logIn());
}

void tst_StarsClient::verboseLinesReachALateListener()
{
    QVERIFY(logIn());
    QStringList verbose;
    QObject listener;
    connect(client_.get(), qOverload<const QString &, const QColor &>(&StarsClient::vlog),
            &listener, [&verbose](const QString &msg, const QColor &) { verbose.append(msg); });
    // The extra blanks are deliberate: the verbose line is expected with each run of them reduced
    // to one.
    server_->sendLine("Shutter>Vexlor   @SetValue   Ok:");
    QTRY_COMPARE(verbose, QStringList {"msg from stars[Shutter>Vexlor @SetValue Ok:]"});

    // With no listener left the relay goes; a new listener gets the lines again.
    disconnect(client_.get(), qOverload<const QString &, const QColor &>(&StarsClient::vlog),
               &listener, nullptr);
    connect(client_.get(), qOverload<const QString &, const QColor &>(&StarsClient::vlog),
            &listener, [&verbose](const QString &msg, const QColor &) { verbose.append(msg); });
    server_->sendLine("Shutter>Vexlor @GetValue 3");
    // One line from before and one from now. Had the first connection survived, the new line would
    // be appended twice and the count would be 3.
    QTRY_COMPARE(verbose.size(), 2);
    QCOMPARE(verbose.last(), QStringLiteral("msg from stars[Shutter>Vexlor @GetValue 3]"));
}

// Creates a QCoreApplication only, which the first test checks; QTEST_MAIN could bring in a GUI
// application.
QTEST_GUILESS_MAIN(tst_StarsClient)
#include "tst_starsclient.moc"
