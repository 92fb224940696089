/*
 * Drives the panel and its client over real loopback TCP connections and checks three things: what
 * the panel shows, what the client logs and which bytes reach the peer. init() gives each test a
 * fresh working directory with a key file, a running server and a new panel; cleanup() takes them
 * down in reverse. Most tests use the scripted server and pick a misbehaviour for it, while
 * HandPeer serves those that must decide when a byte, a close or a reset happens. The panel's
 * fields must point at the peer before connectToStars() or a click on the button, since that call
 * reads them. Signal spies are set up before the action they watch, and waits end on an outcome
 * where one can be named, so a failure shows early.
 */
#include "stars/keyfile.h"
#include "stars/stars.h"
#include "tests/droppinglistener.h"
#include "tests/messagecapture.h"
#include "tools/starslite/starsserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <memory>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

// The node name the panel logs in with and the first word of the key line, as in "Vexlor k1". Many
// expected strings and the key file's name spell it out again, so a change here has to be made
// there too.
const QString node = QStringLiteral("Vexlor");

// Lines for the node that every fixture logs in as; the server picks one by its challenge.
const QByteArray threeKeys = "k0\nk1\nk2\n";

// A loopback peer the test drives step by step: it takes one connection at a time, records the
// lines that arrive, and sends, closes or resets whenever the test says so, without the event
// loop running in between.
class HandPeer
{
public:
    // Port 0 asks the system for a free port, so tests running side by side do not collide. port()
    // gives the number chosen, and is of use only after this has returned true.
    bool listen() { return server_.listen(QHostAddress(QHostAddress::LocalHost), 0); }
    [[nodiscard]] quint16 port() const { return server_.serverPort(); }

    // Takes the next connection; false when none comes within the wait.
    bool accept()
    {
        // The wait runs the event loop, which the client needs as well: its own connection attempt
        // makes progress in here.
        if (!QTest::qWaitFor([this] { return server_.hasPendingConnections(); }))
            return false;
        // Replacing the socket deletes the one of the connection before, so a pointer or spy taken
        // from socket() belongs to one connection only.
        socket_.reset(server_.nextPendingConnection());
        // Lines and position start over together. When a test logs in twice through the same peer,
        // nextLineIs() then begins with the first line of the new connection and not with
        // leftovers of the old one.
        lines_.clear();
        taken_ = 0;
        return true;
    }
    void send(const QByteArray &bytes)
    {
        socket_->write(bytes);
        // Hands the bytes to the system now. Left in Qt's buffer they would wait for the event
        // loop, and a reset() right after the send would throw them away.
        socket_->flush();
    }
    // Waits for the client's next line, whatever it is, and compares it.
    bool nextLineIs(const QByteArray &line)
    {
        // taken_ is the number of lines already compared, so after two checks this waits for a
        // third line to exist. The && keeps at() from being reached when the wait timed out with
        // no such line. A line that differs counts as taken too, and the next call looks at the
        // one after it.
        const bool came = QTest::qWaitFor([this] { return lines().size() > taken_; });
        return came && lines_.at(taken_++) == line;
    }
    [[nodiscard]] QList<QByteArray> lines()
    {
        // Moves complete lines from the socket to the list; an unfinished one stays in the socket
        // until its LF comes. chopped(1) takes off that LF and nothing else, so a CR before it
        // would show up in the comparison. Before the first accept() there is no socket and the
        // list is simply empty.
        while (socket_ && socket_->canReadLine())
            lines_.append(socket_->readLine().chopped(1));
        return lines_;
    }
    // An orderly close: Qt first writes what is still buffered, so a line sent just before arrives
    // ahead of the end of the connection.
    void close() { socket_->disconnectFromHost(); }
    [[nodiscard]] QTcpSocket *socket() const { return socket_.get(); }
    // Closes with a TCP reset: no lingering, so the client's next read or write fails.
    void reset()
    {
        const struct linger hard
        {
            // On, with zero seconds: closing the descriptor then discards unsent data and sends
            // RST in place of the usual FIN.
            1, 0
        };
        // Has to come before abort(), which closes the descriptor the option belongs to. The cast
        // is there for Winsock, whose setsockopt() takes a const char pointer; the POSIX one takes
        // any pointer.
        setsockopt(socket_->socketDescriptor(), SOL_SOCKET, SO_LINGER,
                   reinterpret_cast<const char *>(&hard), sizeof hard);
        socket_->abort();
    }

private:
    QTcpServer server_;
    // Declared after server_ and so destroyed before it. A QTcpServer is the parent of the sockets
    // it hands out and deletes those still alive with itself; in this order the socket has already
    // left its parent by then.
    std::unique_ptr<QTcpSocket> socket_;
    QList<QByteArray> lines_;
    qsizetype taken_ = 0;
};

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data fills the table for the slot named without that ending, which then runs once for each row.
// init() and cleanup() surround every such run, so no row sees the connection, logs or key file of
// another.
class tst_Stars : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void logInThroughTheThreeStates();
    void connectCancelsPendingLogIn_data();
    void connectCancelsPendingLogIn();
    void challengePicksKey_data();
    void challengePicksKey();
    void keyFileReadAtEveryLogIn();
    void wrongKeyRejected();
    void secondLine_data();
    void secondLine();
    void keyFileProblems_data();
    void keyFileProblems();
    void keyFileNamesADevice_data();
    void keyFileNamesADevice();
    void outgoingShapesOnTheWire();
    void nothingWrittenUnlessLoggedIn();
    void answers_data();
    void answers();
    void busyFlag();
    void messageTravelsQueued();
    void linesAcrossSegments();
    void loginAndMessageInOneSegment();
    void crLfEndings();
    void characterEncodings_data();
    void characterEncodings();
    void serverCloses_data();
    void serverCloses();
    void connectionRefused();
    void portText_data();
    void portText();
    void unusableServerIsSaid_data();
    void unusableServerIsSaid();
    void typedServerFields();
    void silentServer();
    void garbageLeavesClientResponsive();
    void peerQuotingIsQuiet_data();
    void peerQuotingIsQuiet();
    void incomingLineBound_data();
    void incomingLineBound();
    void peerStopsReading_data();
    void peerStopsReading();
    void logInTimesOut_data();
    void logInTimesOut();
    void rejectionEndsTheLinesOfItsPacket();
    void shortSignalFormsReachReceivers();
    void keyNeverShown();
    void destroyingPanelClosesConnection();
    void lowDelayOption();
    void commandLeavesBeforeTheCallerGoesOn();
    void heldLinesLeaveTogether();
    void heldBurstBounded();

    void connectionOutcomes_data();
    void connectionOutcomes();
    void connectionRequestTimesOut_data();
    void connectionRequestTimesOut();
    void connectionRequestCancelled();
    void closeEndsWithinItsTime();
    void reconnectsWhenTheServerComes();
    void failedLogInNotRetried_data();
    void failedLogInNotRetried();
    void notSentReasonFollowsTheState();
    void misbehavingServer_data();
    void misbehavingServer();
    void sendIntoResetConnection();
    void heldLinesLostWithTheConnection();
    void lostCountHasOnlyTheLostWrite();
    void retriesStoppedByTheButton_data();
    void retriesStoppedByTheButton();
    void retriesSwitchedOffLetTheAttemptFinish();
    void restartDuringKeyCheckIsRetried();
    void slowChallengeStillLogsIn();
    void dropAfterDisconnectAndConnectIsRetried();

private:
    void writeKeys(const QByteArray &content);
    void makePanel();
    bool waitForState(int state);
    bool logIn();
    // Logs in through a hand-driven peer, which sends the challenge 7 and accepts key k1.
    bool logInThrough(HandPeer &peer);
    // Sends a probe that is always answered and waits for its answer, so that everything the
    // client had to say about earlier lines is on the server by then.
    bool sync();
    // Waits until the server has received this many lines; what they say is the caller's check.
    bool serverHasLines(qsizetype count);
    // Looks the socket up among the panel's descendants at each call, which reaches it without an
    // accessor in the client. Many tests put spies on the result before connecting and go on using
    // them over several attempts, so they rely on the client keeping one socket object for its
    // whole life.
    [[nodiscard]] QTcpSocket *socket() const { return stars_->findChild<QTcpSocket *>(); }
    // A loopback port that nothing listens on any more.
    [[nodiscard]] static quint16 closedPort();

    // The order matters for destruction, which goes backwards: the panel ends before the server it
    // talks to, and both before the directory holding the key file. cleanup() does the same by
    // hand.
    std::unique_ptr<QTemporaryDir> dir_;
    QString oldCwd_;
    std::unique_ptr<StarsServer> server_;
    std::unique_ptr<Stars> stars_;
    // logs_ has each line of the client's log signal in order, redLogs_ the red ones among them,
    // vlogs_ the lines of the separate vlog signal. Tests often compare a whole list, which also
    // proves that nothing else was said.
    QStringList logs_;
    QStringList vlogs_;
    QStringList redLogs_;
};

void tst_Stars::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    oldCwd_ = QDir::currentPath();
    // The panel is given the bare name "Vexlor.key", and the history file is opened by a bare name
    // too. Both are found relative to the current directory, so it has to be the temporary one
    // before a panel exists.
    QVERIFY(QDir::setCurrent(dir_->path()));
    server_ = std::make_unique<StarsServer>();
    // The server has to listen before makePanel(), which copies its port into the panel's field.
    QVERIFY(server_->listen());
    server_->setKeyFile(dir_->filePath("Vexlor.key"));
    writeKeys(threeKeys);
    makePanel();
}

void tst_Stars::cleanup()
{
    // The panel goes first, so its connection is closed while the server still exists. The lists
    // are cleared at the end, so a line logged during the teardown cannot turn up in the next
    // test.
    stars_.reset();
    server_.reset();
    // The old directory is restored before the temporary one is removed, since Windows refuses to
    // delete a directory that is some process's current one.
    QDir::setCurrent(oldCwd_);
    dir_.reset();
    logs_.clear();
    vlogs_.clear();
    redLogs_.clear();
}

void tst_Stars::writeKeys(const QByteArray &content)
{
    // Replaces the whole content; tests call it again between log-ins. The file is closed and
    // flushed when f goes out of scope, so a log-in started after the return reads the new keys.
    // The server checks against the same path unless a test gives it another one.
    QFile f(dir_->filePath("Vexlor.key"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

void tst_Stars::makePanel()
{
    // Setting text from code does not emit editingFinished, so whatever the panel does at the end
    // of an edit does not happen here; tests that need it emit the signal themselves. The log is
    // collected from the two connects on, so lines emitted while the panel is being built are not
    // in the lists.
    stars_ = std::make_unique<Stars>();
    stars_->nameOnStarsLE->setText(node);
    stars_->keyFileLE->setText("Vexlor.key");
    stars_->hostLE->setText("127.0.0.1");
    stars_->portLE->setText(QString::number(server_->port()));
    connect(stars_->client(), qOverload<const QString &, const QColor &>(&StarsClient::log), this,
            [this](const QString &msg, const QColor &c) {
                logs_.append(msg);
                // An exact comparison: a line in any other shade counts as not red, and would be
                // missing from redLogs_.
                if (c == QColor(255, 0, 0))
                    redLogs_.append(msg);
            });
    connect(stars_->client(), qOverload<const QString &, const QColor &>(&StarsClient::vlog), this,
            [this](const QString &msg, const QColor &) { vlogs_.append(msg); });
}

// Reads the label the user sees, not the client's own state. A label of "Retrying" matches none of
// the three texts, so a wait for Disconnected does not succeed between two retries. That same wait
// returns at once when nothing has begun yet, because "Disconnected" is also the text before the
// challenge arrives.
bool tst_Stars::waitForState(int state)
{
    const QString text = state == ConnectStat::Connected ? "Connected"
        : state == ConnectStat::Connecting               ? "Connecting"
                                                         : "Disconnected";
    // Bounded by what is waited for: a connection that ends first ends the wait.
    QSignalSpy ended(stars_->client(), &StarsClient::starsIsNotReady);
    const bool settled = QTest::qWaitFor([&] {
        return stars_->statusL->text() == text
            || (state != ConnectStat::Disconnected && !ended.isEmpty());
    });
    // The wait can stop for two reasons, so the label is read again. If the server rejects the key
    // while Connected is awaited, the wait ends at once on the signal, the label says
    // "Disconnected", and the result is false.
    return settled && stars_->statusL->text() == text;
}

// Needs a panel that is not logged in: on a live connection connectToStars() disconnects, as
// keyFileReadAtEveryLogIn() uses it. The spy comes before the call, so an end reported from within
// it is seen as well.
bool tst_Stars::logIn()
{
    QSignalSpy ended(stars_->client(), &StarsClient::starsIsNotReady);
    stars_->connectToStars();
    // A refused log-in fails the test at once, not after the whole wait.
    const bool settled
        = QTest::qWaitFor([&] { return stars_->client()->isConnected() || !ended.isEmpty(); });
    return settled && stars_->client()->isConnected();
}

// The port field must already name the peer. With challenge 7 and three keys, 7 mod 3 is 1, which
// picks k1 from the file init() wrote. A second call on the same peer takes a new connection and
// drops the old socket.
bool tst_Stars::logInThrough(HandPeer &peer)
{
    QSignalSpy ready(stars_->client(), &StarsClient::starsIsReady);
    stars_->connectToStars();
    if (!peer.accept())
        return false;
    peer.send("7\n");
    if (!peer.nextLineIs("Vexlor k1"))
        return false;
    peer.send("System>Vexlor Ok:\n");
    // wait() asks for an emission still to come. None can have been missed, because send() runs no
    // event loop in which the client could have read the acceptance.
    return ready.wait();
}

bool tst_Stars::serverHasLines(qsizetype count)
{
    // Counts everything the server has recorded, the key line included, unless the test has
    // cleared it. Tests that want new lines only take the size beforehand and ask for that plus
    // the number they expect.
    return QTest::qWaitFor([&] { return server_->receivedLines().size() >= count; });
}

bool tst_Stars::sync()
{
    // Works only while logged in. TCP keeps the order and the client handles lines one after
    // another, so once the answer to this probe is the last line on the server, the answers to all
    // earlier lines are there too. That turns "no reply came" into something a test can check
    // without sleeping. The comparison stops before the flag, so it holds with the client busy or
    // not.
    const qsizetype before = server_->receivedLines().size();
    server_->sendLine("Sync>Vexlor IsBusy");
    return QTest::qWaitFor([&] {
        const auto lines = server_->receivedLines();
        return lines.size() > before && lines.last().startsWith("Vexlor>Sync @IsBusy ");
    });
}

void tst_Stars::logInThroughTheThreeStates()
{
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));

    // The server delays its acceptance so that the middle state can be seen.
    server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    // Both spies live through two log-ins, which is why the end of the test expects two ready
    // signals.
    QSignalSpy ready(stars_->client(), &StarsClient::starsIsReady);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QVERIFY(waitForState(ConnectStat::Connecting));
    QCOMPARE(stars_->connectB->text(), QString("Connecting"));
    QCOMPARE(stars_->statusL->styleSheet(), QString("background-color: rgb(255, 243, 162);"));
    QVERIFY(serverHasLines(1));
    // Compares raw bytes, so the line end is checked as well: one LF, no CR, and nothing before or
    // after the key line.
    QCOMPARE(server_->receivedBytes(), QByteArray("Vexlor k1\n"));
    // A key that has been sent is not yet a log-in; isConnected() turns true with the server's
    // acceptance.
    QVERIFY(!stars_->client()->isConnected());

    server_->sendLine("System>Vexlor Ok:");
    QVERIFY(ready.wait());
    QCOMPARE(stars_->statusL->text(), QString("Connected"));
    QCOMPARE(stars_->connectB->text(), QString("Disconnect"));
    QCOMPARE(stars_->connectB->styleSheet(), QString("background-color: rgb(255, 255, 128);"));
    QVERIFY(stars_->client()->isConnected());
    QVERIFY(logs_.contains("Connected To Stars"));
    QVERIFY(vlogs_.contains("msg from stars[7]"));
    QVERIFY(vlogs_.contains("msg from stars[System>Vexlor Ok:]"));

    // The same button now reads "Disconnect", and the same click ends the connection.
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QTRY_COMPARE(notReady.size(), 1);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
    QVERIFY(!stars_->client()->isConnected());
    QTRY_COMPARE(server_->clientCount(), 0);

    // A normal server checks the key; the button logs in again.
    server_->setMisbehaviour(StarsServer::Misbehaviour::None);
    QSignalSpy loggedIn(server_.get(), &StarsServer::loggedIn);
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QVERIFY(loggedIn.wait());
    QCOMPARE(loggedIn.at(0).at(0).toString(), node);
    QVERIFY(waitForState(ConnectStat::Connected));
    QCOMPARE(ready.size(), 2);
}

namespace {

// How far a log-in got when the user presses Connect.
enum class Pending { Challenge, KeyAnswer };

} // namespace

void tst_Stars::connectCancelsPendingLogIn_data()
{
    QTest::addColumn<Pending>("pending");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("button");

    QTest::newRow("the challenge awaited") << Pending::Challenge << "Disconnected"
                                           << "Connect";
    QTest::newRow("the key's answer awaited") << Pending::KeyAnswer << "Connecting"
                                              << "Connecting";
}

// Presses the button while a log-in hangs at one of two points. The label stays "Disconnected"
// until the challenge has arrived and turns to "Connecting" after it, so the two rows look
// different to the user although the TCP connection is open in both. The press has to give up the
// old attempt and start a new one at once.
void tst_Stars::connectCancelsPendingLogIn()
{
    QFETCH(Pending, pending);
    QFETCH(QString, label);
    QFETCH(QString, button);

    HandPeer peer;
    QVERIFY(peer.listen());
    stars_->portLE->setText(QString::number(peer.port()));
    // No step may end by its own time-out here: only the button moves the log-in on.
    stars_->client()->setLogInTimeout(1h);
    stars_->client()->setCloseTimeout(1h);
    QSignalSpy ready(stars_->client(), &StarsClient::starsIsReady);
    stars_->connectToStars();
    QVERIFY(peer.accept());
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    if (pending != Pending::Challenge) {
        peer.send("7\n");
        QVERIFY(peer.nextLineIs("Vexlor k1"));
    }
    QTRY_COMPARE(stars_->statusL->text(), label);
    QCOMPARE(stars_->connectB->text(), button);
    // Watches the first peer's side of the old connection. The spy stays good because the new
    // connection goes to a second peer, and the first one accepts nothing more.
    QSignalSpy peerGone(peer.socket(), &QTcpSocket::disconnected);

    // The new attempt goes where the fields now point.
    HandPeer corrected;
    // A second listener on another port shows that the fields are read again at the press: a
    // client that remembered the old address would come back to the first peer. The log line, by
    // contrast, has to name the old port.
    QVERIFY(corrected.listen());
    stars_->portLE->setText(QString::number(corrected.port()));
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QCOMPARE(
        logs_.count(
            QStringLiteral("Log-in to 127.0.0.1:%1 cancelled; connecting again").arg(peer.port())),
        1);
    // The pending connection is closed and a new one made, which logs in.
    QVERIFY(peerGone.wait());
    QVERIFY(corrected.accept());
    // 4 mod 3 is 1, so this challenge picks k1 as well.
    corrected.send("4\n");
    QVERIFY(corrected.nextLineIs("Vexlor k1"));
    corrected.send("System>Vexlor Ok:\n");
    QVERIFY(ready.wait());
    QCOMPARE(stars_->statusL->text(), QString("Connected"));
    // A cancelled attempt is the user's wish and not a fault, so nothing may have been said in
    // red.
    QVERIFY(redLogs_.isEmpty());
}

// The key is the line whose index is the challenge modulo the number of lines, counted from 0: 7
// mod 3 = 1 gives k1. The rows fix what happens at the edges of both inputs. A challenge that is
// no 32-bit number counts as 0.
void tst_Stars::challengePicksKey_data()
{
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<QByteArray>("keyFile");
    QTest::addColumn<QByteArray>("keyLine");

    QTest::newRow("7 with three keys") << QByteArray("7") << threeKeys << QByteArray("Vexlor k1");
    QTest::newRow("not a number") << QByteArray("abc") << threeKeys << QByteArray("Vexlor k0");
    QTest::newRow("blanks around the number")
        << QByteArray("  8 ") << threeKeys << QByteArray("Vexlor k2");
    // One more than the largest signed 32-bit value. It is taken as 0 and picks k0; read as a
    // wider number it would give 2147483648 mod 3 = 2 and k2, and wrapped to the negative end it
    // would give k1.
    QTest::newRow("outside 32 bits")
        << QByteArray("2147483648") << threeKeys << QByteArray("Vexlor k0");
    // 4 mod 3 = 1 is the empty line, so the wire has the node, a blank and nothing more. If empty
    // lines were skipped, two keys would be left and 4 mod 2 = 0 would pick k0.
    QTest::newRow("empty key line is a key")
        << QByteArray("4") << QByteArray("k0\n\nk2\n") << QByteArray("Vexlor ");
    // The C++ remainder of -5 by 3 is -2; adding 3 gives index 1. Going by the absolute value
    // would give 5 mod 3 = 2 and k2.
    QTest::newRow("negative takes the non-negative remainder")
        << QByteArray("-5") << threeKeys << QByteArray("Vexlor k1");
    QTest::newRow("negative multiple") << QByteArray("-3") << threeKeys << QByteArray("Vexlor k0");
    // The remainder is -2 here too, so the index is 1. The value has no positive counterpart in 32
    // bits, so a calculation that first drops the sign would overflow.
    QTest::newRow("most negative 32-bit")
        << QByteArray("-2147483648") << threeKeys << QByteArray("Vexlor k1");
    QTest::newRow("CR LF key file")
        << QByteArray("1") << QByteArray("k0\r\nk1\r\nk2\r\n") << QByteArray("Vexlor k1");
    // Without a final LF the last line still counts: there are three keys, and index 2 is k2.
    QTest::newRow("last key without line end")
        << QByteArray("2") << QByteArray("k0\nk1\nk2") << QByteArray("Vexlor k2");
    QTest::newRow("blanks around a key are not part of it")
        << QByteArray("1") << QByteArray("k0\n  k1 \t\nk2\n") << QByteArray("Vexlor k1");
    QTest::newRow("inner blanks read as one space")
        << QByteArray("1") << QByteArray("k0\nk \t 1\nk2\n") << QByteArray("Vexlor k 1");
}

void tst_Stars::challengePicksKey()
{
    QFETCH(QByteArray, challenge);
    QFETCH(QByteArray, keyFile);
    QFETCH(QByteArray, keyLine);

    writeKeys(keyFile);
    server_->setChallenge(challenge);
    // The row names the key line; the server's own key reading keeps inner blanks, so it is not
    // the judge here.
    server_->setMisbehaviour(StarsServer::Misbehaviour::AcceptAnyKey);
    QVERIFY(logIn());
    // The bytes are compared raw, so a CR or a blank left over from the key file would be seen.
    QCOMPARE(server_->receivedBytes(), keyLine + '\n');
    // The log shows the same eight asterisks in each row, the empty key included, so a key's
    // length does not show either.
    QVERIFY(logs_.contains("sending key [Vexlor][********]"));
}

void tst_Stars::keyFileReadAtEveryLogIn()
{
    QVERIFY(logIn());
    // On a live connection this call disconnects, as the button would.
    stars_->connectToStars();
    QVERIFY(waitForState(ConnectStat::Disconnected));
    writeKeys("n0\nn1\nn2\n");
    QVERIFY(logIn());
    // The server's record runs on over both connections. The same challenge picks index 1 each
    // time, first from the old file and then from the new one, which a client holding on to the
    // first reading would not manage.
    QCOMPARE(server_->receivedLines(), (QList<QByteArray> {"Vexlor k1", "Vexlor n1"}));
}

void tst_Stars::wrongKeyRejected()
{
    // The server checks against its own copy of the key file, which differs from the client's.
    QFile serverKeys(dir_->filePath("server.key"));
    QVERIFY(serverKeys.open(QIODevice::WriteOnly));
    serverKeys.write("s0\ns1\ns2\n");
    serverKeys.close();
    // The client still reads Vexlor.key and sends k1, while the server now expects s1.
    server_->setKeyFile(serverKeys.fileName());
    QSignalSpy rejected(server_.get(), &StarsServer::rejected);
    QSignalSpy ready(stars_->client(), &StarsClient::starsIsReady);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    stars_->connectToStars();
    QVERIFY(rejected.wait());
    QCOMPARE(rejected.at(0).at(0).toByteArray(), QByteArray("Vexlor k1"));
    QTRY_COMPARE(notReady.size(), 1);
    QCOMPARE(ready.size(), 0);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QVERIFY(!logs_.contains("Connected To Stars"));
    // One key line in all: after the refusal the client neither tries another key nor connects
    // again.
    QCOMPARE(server_->receivedLines(), QList<QByteArray> {"Vexlor k1"});
    QCOMPARE(redLogs_, QStringList {"Log-in refused by the server: Bad key"});
}

// The line after the key decides the log-in. It is accepted when it begins with exactly
// "System>Vexlor Ok:", letter case included, whatever follows. An answer from System marked "Er:"
// is reported with its reason alone; anything else is quoted whole after a different introduction.
void tst_Stars::secondLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accepted");
    // What the log says in red of a refused log-in.
    QTest::addColumn<QString>("redLine");

    const QString other = "Log-in not accepted by the server, which answered: ";
    QTest::newRow("exact") << QByteArray("System>Vexlor Ok:") << true << "";
    QTest::newRow("with more text") << QByteArray("System>Vexlor Ok: welcome") << true << "";
    QTest::newRow("CR LF") << QByteArray("System>Vexlor Ok:\r") << true << "";
    QTest::newRow("upper-case OK")
        << QByteArray("System>Vexlor OK:") << false << other + "System>Vexlor OK:";
    QTest::newRow("other node case")
        << QByteArray("System>vexlor Ok:") << false << other + "System>vexlor Ok:";
    // The blank makes the line differ from the acceptance, so the log-in fails, yet the log shows
    // the line without it. The decision looks at the line as received, the message at its trimmed
    // text.
    QTest::newRow("leading blank")
        << QByteArray(" System>Vexlor Ok:") << false << other + "System>Vexlor Ok:";
    QTest::newRow("error answer") << QByteArray("System>Vexlor Er: Bad key") << false
                                  << "Log-in refused by the server: Bad key";
    // As the kernel words them: no node after "System>".
    QTest::newRow("wrong key, as the kernel says it")
        << QByteArray("System> Er: Bad node name or key") << false
        << "Log-in refused by the server: Bad node name or key";
    QTest::newRow("name taken, as the kernel says it")
        << QByteArray("System> Er: Vexlor already exists.") << false
        << "Log-in refused by the server: Vexlor already exists.";
    // The reason is cut to 200 characters with three dots added, so a peer cannot fill the log
    // with one long line.
    QTest::newRow("a long refusal is cut")
        << "System> Er: " + QByteArray(300, 'w') << false
        << "Log-in refused by the server: " + QString(200, u'w') + "...";
    QTest::newRow("well-formed message")
        << QByteArray("Term1>Vexlor Hello") << false << other + "Term1>Vexlor Hello";
}

void tst_Stars::secondLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    QFETCH(QString, redLine);

    // The server leaves the key unanswered, so the row's line is the first thing the client reads
    // after sending it.
    server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    stars_->connectToStars();
    QVERIFY(waitForState(ConnectStat::Connecting));
    server_->sendLine(line);
    if (accepted) {
        QVERIFY(waitForState(ConnectStat::Connected));
        QVERIFY(redLogs_.isEmpty());
    } else {
        QVERIFY(notReady.wait());
        QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
        QTRY_COMPARE(server_->clientCount(), 0);
        // A message received during the log-in is not answered.
        QCOMPARE(server_->receivedLines(), QList<QByteArray> {"Vexlor k1"});
        QVERIFY(!logs_.contains("Connected To Stars"));
        QCOMPARE(redLogs_, QStringList {redLine});
    }
}

namespace {

// What stands where the key file is named.
enum class KeyFileKind { Missing, Empty, Fifo, Directory, Huge, Unreadable };

} // namespace

// The second column holds the red line that names the file. It is empty for an empty file, which
// can be read without trouble and merely has no keys: there only the general line about having no
// key follows. A missing and an unreadable file are reported alike.
void tst_Stars::keyFileProblems_data()
{
    QTest::addColumn<KeyFileKind>("kind");
    QTest::addColumn<QString>("problem"); // the red line naming the file, %1 its path

    QTest::newRow("missing") << KeyFileKind::Missing << "Can't open key file [%1]";
    QTest::newRow("empty") << KeyFileKind::Empty << "";
#ifdef Q_OS_UNIX
    // A FIFO opened for reading would wait for a writer for ever.
    QTest::newRow("FIFO") << KeyFileKind::Fifo << "Key file [%1] is not a regular file";
#endif
    QTest::newRow("directory") << KeyFileKind::Directory << "Key file [%1] is not a regular file";
    // 1 MiB is sixteen times the limit of 64 KiB.
    QTest::newRow("1 MiB file") << KeyFileKind::Huge << "Key file [%1] is larger than 64 KiB";
#ifdef Q_OS_UNIX
    // On NTFS, Qt's permissions only set the read-only attribute: every file stays readable.
    QTest::newRow("unreadable") << KeyFileKind::Unreadable << "Can't open key file [%1]";
#endif
}

void tst_Stars::keyFileNamesADevice_data()
{
    QTest::addColumn<QString>("name");
#ifdef Q_OS_WIN
    // Windows opens the device of this name in any folder.
    QTest::newRow("NUL") << "NUL";
#else
    QTest::newRow("/dev/null") << "/dev/null";
    QTest::newRow("/dev/zero") << "/dev/zero";
#endif
}

// A device is no key file: nothing is read from it (a console or a serial port could keep the
// read waiting), and the log says it is not a regular file.
void tst_Stars::keyFileNamesADevice()
{
    // Asks the reader directly, without a log-in. A file that could not be used gives an empty key
    // for any challenge.
    QFETCH(QString, name);
    const KeyFile keyFile = KeyFile::read(name);
    QCOMPARE(keyFile.problem(), KeyFile::Problem::NotRegular);
    QVERIFY(keyFile.keyFor(QStringLiteral("1")).isEmpty());
}

void tst_Stars::keyFileProblems()
{
    QFETCH(KeyFileKind, kind);
    QFETCH(QString, problem);

    // The panel has only the relative name, but the log is expected to show the absolute path, so
    // that is what the messages are built with.
    const QString path = QFileInfo(dir_->filePath("Vexlor.key")).absoluteFilePath();
    // init() has already put a regular file there, and neither a FIFO nor a directory can be made
    // under a name in use.
    if (kind != KeyFileKind::Empty)
        QVERIFY(QFile::remove(path));
    switch (kind) {
    case KeyFileKind::Missing:
        break;
    case KeyFileKind::Empty:
        writeKeys(QByteArray());
        break;
    case KeyFileKind::Fifo:
#ifdef Q_OS_UNIX
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#endif
        break;
    case KeyFileKind::Directory:
        QVERIFY(QDir().mkdir(path));
        break;
    case KeyFileKind::Huge:
        writeKeys(QByteArray(1024 * 1024, 'k'));
        break;
    case KeyFileKind::Unreadable:
#ifdef Q_OS_UNIX
        // Permissions do not stop root from reading, so the case cannot be set up then.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
#endif
        writeKeys(threeKeys);
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        break;
    }
    QStringList red;
    // The line about the file comes before the general one, so the user reads the cause first.
    if (!problem.isEmpty())
        red.append(problem.arg(path));
    red.append("I have no key to exchange with Stars.");

    // The server waits as long as it takes: only the program can end the log-in, and it does at
    // once, since no answer can come to a key that was not sent.
    server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    stars_->client()->setLogInTimeout(1h);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    stars_->connectToStars();
    QVERIFY(notReady.wait());
    // The whole log: the attempt to open the file, then the red lines and nothing between or
    // after. A time-out message would show here as an extra line.
    QCOMPARE(logs_, QStringList {"opening key file [" + path + "]"} + red);
    QCOMPARE(redLogs_, red);
    QVERIFY(server_->receivedBytes().isEmpty());
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
    QTRY_COMPARE(server_->clientCount(), 0);
}

void tst_Stars::outgoingShapesOnTheWire()
{
    QVERIFY(logIn());
    QSignalSpy asks(stars_->client(), &StarsClient::sendingAskToStars);
    QSignalSpy events(stars_->client(), &StarsClient::sendingEventToStars);
    QSignalSpy answers(stars_->client(), &StarsClient::sendingAnsToStars);

    // The first argument is the channel: empty gives the sender "Vexlor", "x" gives "Vexlor.x".
    // The V form adds its value after a blank, and an empty value adds no blank either. Events go
    // to System with "_" before their text.
    stars_->client()->sendCmd("", "Motor1", "GetValue");
    stars_->client()->sendCmdV("", "Motor1", "GetValue", "3");
    stars_->client()->sendCmdV("x", "Motor1", "GetValue", "");
    // Text with per cent marks has to arrive unchanged. If the line were put together with chained
    // arg() calls, "%1" and "%2" would be taken for places to fill in.
    stars_->client()->sendCmd("", "Motor1", "Set %1 100%2");
    stars_->client()->sendEvent("", "Moved 1");
    stars_->client()->sendEvent("ch", "Moved 2");
    AMsg request;
    // An answer turns the request round: its receiver becomes the sender and its sender the
    // receiver, both with their channels, and the command comes back with "@" before it.
    QVERIFY(request.parse("Term1.ch2>Vexlor.sub Hello"));
    stars_->client()->sendAns(request, "fine");
    stars_->client()->sendOk(request);

    const QByteArray wire = "Vexlor>Motor1 GetValue\n"
                            "Vexlor>Motor1 GetValue 3\n"
                            "Vexlor.x>Motor1 GetValue\n"
                            "Vexlor>Motor1 Set %1 100%2\n"
                            "Vexlor>System _Moved 1\n"
                            "Vexlor.ch>System _Moved 2\n"
                            "Vexlor.sub>Term1.ch2 @Hello fine\n"
                            "Vexlor.sub>Term1.ch2 @Hello Ok:\n";
    // All eight lines are compared as one run of bytes after the key line, so their order and line
    // ends are checked along with their text.
    QTRY_COMPARE(server_->receivedBytes(), "Vexlor k1\n" + wire);

    QCOMPARE(asks.size(), 4);
    QCOMPARE(asks.at(1).at(0).toString(), QString("Vexlor>Motor1 GetValue 3"));
    QCOMPARE(events.at(0).at(0).toString(), QString("Vexlor>System _Moved 1"));
    QCOMPARE(answers.at(1).at(0).toString(), QString("Vexlor.sub>Term1.ch2 @Hello Ok:"));
    // Nothing calls setLogSendingMsg, so written lines are not logged...
    QVERIFY(!logs_.join('\n').contains("---- Snd"));
    // ...unless it is switched on.
    stars_->client()->setLogSendingMsg(true);
    stars_->client()->sendCmd("", "Motor1", "Stop");
    // Read without a wait: the log line is emitted inside sendCmd().
    QCOMPARE(logs_.last(), QString("---- Snd Vexlor>Motor1 Stop"));
}

void tst_Stars::nothingWrittenUnlessLoggedIn()
{
    QSignalSpy asks(stars_->client(), &StarsClient::sendingAskToStars);
    QSignalSpy events(stars_->client(), &StarsClient::sendingEventToStars);
    QSignalSpy answers(stars_->client(), &StarsClient::sendingAnsToStars);
    AMsg request;
    QVERIFY(request.parse("Term1>Vexlor Hello"));

    // One line of each kind. The signals are emitted for a refused send as well, with the line
    // inside "Stars is not ready (...)", so a listener can tell from the text that it did not go
    // out.
    const auto sendAll = [&] {
        stars_->client()->sendCmd("", "Motor1", "GetValue");
        stars_->client()->sendEvent("", "Moved 1");
        stars_->client()->sendOk(request);
    };
    // Not connected at all.
    sendAll();
    QCOMPARE(asks.last().at(0).toString(), QString("Stars is not ready (Vexlor>Motor1 GetValue)"));
    QCOMPARE(events.last().at(0).toString(),
             QString("Stars is not ready (Vexlor>System _Moved 1)"));
    QCOMPARE(answers.last().at(0).toString(),
             QString("Stars is not ready (Vexlor>Term1 @Hello Ok:)"));

    // Connected, challenge answered, acceptance pending.
    server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    stars_->connectToStars();
    QVERIFY(waitForState(ConnectStat::Connecting));
    sendAll();
    // Two emissions for two refused calls, one before the connection and one while the acceptance
    // was pending.
    QCOMPARE(asks.size(), 2);
    QCOMPARE(asks.last().at(0).toString(), QString("Stars is not ready (Vexlor>Motor1 GetValue)"));
    // The acceptance makes the next line go out; the ones before never do.
    server_->sendLine("System>Vexlor Ok:");
    QVERIFY(waitForState(ConnectStat::Connected));
    stars_->client()->sendCmd("", "Motor1", "Stop");
    QVERIFY(serverHasLines(2));
    // Were the refused lines queued for later, they would stand between the key and "Stop".
    QCOMPARE(server_->receivedLines(), (QList<QByteArray> {"Vexlor k1", "Vexlor>Motor1 Stop"}));
}

// Each row gives one line from the server, the reply expected on the wire and the signal expected
// in the program; at most one of the last two is set. What precedes the command tells the kind:
// nothing is a request, "_" an event, "@" a reply to something asked before.
void tst_Stars::answers_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("signal");

    const QByteArray hello = " @Hello Hello! I am Vexlor. Nice to meet you!";
    QTest::newRow("greeting") << QByteArray("Term1>Vexlor Hello") << "Vexlor>Term1" + hello << "";
    QTest::newRow("greeting to a channel, parameters ignored")
        << QByteArray("Term1.ch2>Vexlor.sub Hello x y") << "Vexlor.sub>Term1.ch2" + hello << "";
    // The client does not compare the receiver with its own name. It answers under the name that
    // was addressed, here "Other".
    QTest::newRow("greeting to another receiver")
        << QByteArray("Term1>Other Hello") << "Other>Term1" + hello << "";
    QTest::newRow("help listing") << QByteArray(
        "Term1>Vexlor Help") << QByteArray("Vexlor>Term1 @Help Commands : Hello Help IsBusy Lock")
                                  << "";
    QTest::newRow("help on a command")
        << QByteArray("Term1>Vexlor Help IsBusy")
        << QByteArray("Vexlor>Term1 @Help : Answer if Marlox is busy") << "";
    QTest::newRow("help: only the first name counts")
        << QByteArray("Term1>Vexlor Help IsBusy Hello")
        << QByteArray("Vexlor>Term1 @Help : Answer if Marlox is busy") << "";
    QTest::newRow("help on an unknown command")
        << QByteArray("Term1>Vexlor Help Foo")
        << QByteArray("Vexlor>Term1 @Help Er: Command [Foo] not found.") << "";
    // The unknown name is put into the answer as it came; a second arg() on the same text would
    // replace it.
    QTest::newRow("help on a name with per cent")
        << QByteArray("Term1>Vexlor Help %1")
        << QByteArray("Vexlor>Term1 @Help Er: Command [%1] not found.") << "";
    QTest::newRow("busy query") << QByteArray("Term1>Vexlor IsBusy")
                                << QByteArray("Vexlor>Term1 @IsBusy 0") << "";
    // Only requests are answered: a reply or an event with a registered name is handed on.
    QTest::newRow("reply of a built-in name")
        << QByteArray("Term1>Vexlor @Hello fine") << QByteArray() << "anyAns";
    QTest::newRow("event of a built-in name")
        << QByteArray("Term1>Vexlor _Help") << QByteArray() << "anyEvent";
    QTest::newRow("request of an added command")
        << QByteArray("Term1>Vexlor Lock scan") << QByteArray("Vexlor>Term1 @Lock Ok: scan") << "";
    QTest::newRow("event of an added name")
        << QByteArray("Term1>Vexlor _Lock scan") << QByteArray() << "anyEvent";
    QTest::newRow("reply of an added name")
        << QByteArray("Term1>Vexlor @Lock Ok:") << QByteArray() << "anyAns";
    QTest::newRow("help listing with an added command")
        << QByteArray("Term1>Vexlor Help")
        << QByteArray("Vexlor>Term1 @Help Commands : Hello Help IsBusy Lock") << "";
    QTest::newRow("help on an added command")
        << QByteArray("Term1>Vexlor Help Lock") << QByteArray("Vexlor>Term1 @Help : Lock it") << "";
    QTest::newRow("lower case is not registered")
        << QByteArray("Term1>Vexlor hello") << QByteArray() << "anyAsk";
    QTest::newRow("unregistered event")
        << QByteArray("Term1>Vexlor _Moved 3") << QByteArray() << "anyEvent";
    QTest::newRow("unregistered reply")
        << QByteArray("Term1>Vexlor @GetValue 5") << QByteArray() << "anyAns";
    QTest::newRow("unregistered request")
        << QByteArray("Term1>Vexlor GetValue") << QByteArray() << "anyAsk";
    // Lines that do not parse are dropped silently: no reply, since it is not known whom to
    // answer, and no signal.
    QTest::newRow("invalid: no receiver") << QByteArray("Term1 Hello") << QByteArray() << "";
    QTest::newRow("invalid: header only") << QByteArray("Term1>Vexlor") << QByteArray() << "";
    QTest::newRow("empty line") << QByteArray("") << QByteArray() << "";
}

void tst_Stars::answers()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    QFETCH(QString, signal);

    // One command added after the built-in ones; its answer tells what it was asked.
    QStringList lockAsked;
    // Registered before the log-in and on top of the built-in commands, so it also shows at the
    // end of the Help listing. The text the handler returns is sent after "@Lock ", which makes
    // "@Lock Ok: scan" out of "Lock scan".
    stars_->client()->addCommand("Lock", "Lock it", [&lockAsked](const AMsg &m) {
        lockAsked.append(m.line);
        return "Ok: " + m.paramText.trimmed();
    });
    QVERIFY(logIn());
    QSignalSpy asks(stars_->client(), &StarsClient::anyAsk);
    QSignalSpy events(stars_->client(), &StarsClient::anyEvent);
    QSignalSpy answers(stars_->client(), &StarsClient::anyAns);
    // Removes the key line, so the record starts with what the row's line brings about.
    server_->clearReceived();

    server_->sendLine(line);
    // After this a missing reply is proof that none was sent. The probe is a registered request
    // itself and is answered without a signal, so it does not disturb the counts below.
    QVERIFY(sync());
    QList<QByteArray> expected;
    if (!reply.isEmpty())
        expected.append(reply);
    expected.append("Vexlor>Sync @IsBusy 0");
    QCOMPARE(server_->receivedLines(), expected);

    // The handler must run for a request and only then. A reply or event named Lock, or Help about
    // it, must leave it alone.
    QCOMPARE(lockAsked.size(), reply.contains(" @Lock ") ? 1 : 0);
    QCOMPARE(asks.size(), signal == "anyAsk" ? 1 : 0);
    QCOMPARE(events.size(), signal == "anyEvent" ? 1 : 0);
    QCOMPARE(answers.size(), signal == "anyAns" ? 1 : 0);
    const QSignalSpy *emitted = signal == "anyAsk" ? &asks
        : signal == "anyEvent"                     ? &events
        : signal == "anyAns"                       ? &answers
                                                   : nullptr;
    if (emitted) {
        const AMsg m = emitted->at(0).at(0).value<AMsg>();
        QVERIFY(m.valid);
        QCOMPARE(m.line, QString::fromUtf8(line));
        QCOMPARE(m.fromNode, QString("Term1"));
    }
}

void tst_Stars::busyFlag()
{
    QSignalSpy events(stars_->client(), &StarsClient::sendingEventToStars);
    QVERIFY(!stars_->client()->busy());

    // Not logged in: the event is not written but the flag is stored.
    stars_->client()->setBusy(true);
    QVERIFY(stars_->client()->busy());
    QCOMPARE(events.last().at(0).toString(),
             QString("Stars is not ready (Vexlor>System _ChangedIsBusy 1)"));
    // Clears the flag again, so that the first setBusy(true) after the log-in is a change and gets
    // announced.
    stars_->client()->setBusy(false);

    QVERIFY(logIn());
    server_->clearReceived();
    stars_->client()->setBusy(true);
    // Setting the value it already has sends nothing: the two lines awaited below are one event
    // and one answer.
    stars_->client()->setBusy(true);
    server_->sendLine("Term1>Vexlor IsBusy");
    // The query has to be answered before the flag is cleared. Without this wait the answer could
    // say 0.
    QTRY_COMPARE(server_->receivedLines().size(), 2);
    stars_->client()->setBusy(false);
    QVERIFY(sync());
    QCOMPARE(server_->receivedLines(),
             (QList<QByteArray> {"Vexlor>System _ChangedIsBusy 1", "Vexlor>Term1 @IsBusy 1",
                                 "Vexlor>System _ChangedIsBusy 0", "Vexlor>Sync @IsBusy 0"}));
}

// A queued connection stores a copy of the message and delivers it from the event loop, which
// works only if the type is known to Qt's meta-object system. The receiver therefore has to get a
// complete copy, with the quoted parameter as one item without its quotes.
void tst_Stars::messageTravelsQueued()
{
    QVERIFY(logIn());
    AMsg got;
    connect(
        stars_->client(), &StarsClient::anyEvent, this, [&](const AMsg &m) { got = m; },
        Qt::QueuedConnection);
    server_->sendLine("Term1.a>Vexlor _Moved \"3 mm\" fast");
    QTRY_VERIFY(got.valid);
    QCOMPARE(got.fromFull, QString("Term1.a"));
    QCOMPARE(got.command, QString("Moved"));
    QCOMPARE(got.params, (QStringList {"3 mm", "fast"}));
    QCOMPARE(got.kind, int(AMsg::Event));
}

void tst_Stars::linesAcrossSegments()
{
    QVERIFY(logIn());
    server_->clearReceived();

    // Two lines in one segment.
    server_->sendRaw("Term1>Vexlor Hello\nTerm2>Vexlor IsBusy\n");
    QTRY_COMPARE(server_->receivedLines().size(), 2);
    QCOMPARE(server_->receivedLines().at(1), QByteArray("Vexlor>Term2 @IsBusy 0"));

    // One line in three segments: nothing is handled before its LF.
    server_->clearReceived();
    server_->sendRaw("Term3>Vex");
    // "Term3>Vex" is 9 bytes, and 8 more make 17. Waiting until the client holds exactly that many
    // before sending on makes sure that the pieces are really read apart; sent in a row, they
    // could arrive as one.
    QTRY_COMPARE(stars_->client()->pendingLineBytes(), 9);
    server_->sendRaw("lor IsBu");
    QTRY_COMPARE(stars_->client()->pendingLineBytes(), 17);
    QVERIFY(server_->receivedLines().isEmpty());
    server_->sendRaw("sy\n");
    QTRY_COMPARE(server_->receivedLines(), QList<QByteArray> {"Vexlor>Term3 @IsBusy 0"});
}

void tst_Stars::loginAndMessageInOneSegment()
{
    // Challenge, acceptance and a request arrive in one read: each line is handled in the
    // state the one before it left.
    server_->setMisbehaviour(StarsServer::Misbehaviour::Silent);
    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    stars_->connectToStars();
    QVERIFY(connected.wait());
    // The request would be refused or ignored in any earlier state. It is answered only if the
    // acceptance just before it has already taken effect within the same read.
    server_->sendRaw("7\nSystem>Vexlor Ok:\nTerm1>Vexlor IsBusy\n");
    QVERIFY(waitForState(ConnectStat::Connected));
    QVERIFY(serverHasLines(2));
    QCOMPARE(server_->receivedLines(), (QList<QByteArray> {"Vexlor k1", "Vexlor>Term1 @IsBusy 0"}));
}

void tst_Stars::crLfEndings()
{
    server_->setMisbehaviour(StarsServer::Misbehaviour::Silent);
    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    stars_->connectToStars();
    QVERIFY(connected.wait());
    server_->sendRaw("7\r\n");
    QVERIFY(waitForState(ConnectStat::Connecting));
    server_->sendRaw("System>Vexlor Ok:\r\n");
    QVERIFY(waitForState(ConnectStat::Connected));
    server_->sendRaw("Term1>Vexlor Help IsBusy\r\n");
    QVERIFY(serverHasLines(2));
    // The CR is removed from what comes in and is not copied to what goes out: both lines sent end
    // in a bare LF.
    QCOMPARE(server_->receivedBytes(),
             QByteArray("Vexlor k1\nVexlor>Term1 @Help : Answer if Marlox is busy\n"));
}

// Incoming bytes are read as UTF-8 and outgoing text is written as Latin-1, so a name echoed in a
// reply shows both conversions.
void tst_Stars::characterEncodings_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");

    // Each of the two invalid bytes becomes one replacement character, which has no Latin-1 form
    // and leaves as "?". The backslashes in the expected text keep the compiler from seeing a
    // trigraph.
    QTest::newRow("invalid UTF-8 in a parameter")
        << QByteArray("Term1>Vexlor Help A\xff\xfe")
        << QByteArray("Vexlor>Term1 @Help Er: Command [A\?\?] not found.");
    // The lone lead byte spoils only itself: the ">" after it is still found, so the line parses
    // and the answer goes to "T?".
    QTest::newRow("invalid UTF-8 in the sender")
        << QByteArray("T\xc3>Vexlor IsBusy") << QByteArray("Vexlor>T? @IsBusy 0");
    // The two bytes C3 A9 are one character, which goes out as the single byte E9.
    QTest::newRow("Latin-1 character")
        << QByteArray("Term1>Vexlor Help \xc3\xa9t\xc3\xa9")
        << QByteArray("Vexlor>Term1 @Help Er: Command [\xe9t\xe9] not found.");
    // Three bytes make one character, so there is one question mark and not three.
    QTest::newRow("character outside Latin-1")
        << QByteArray("Term1>Vexlor Help \xe6\x97\xa5")
        << QByteArray("Vexlor>Term1 @Help Er: Command [?] not found.");
}

void tst_Stars::characterEncodings()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);

    QVERIFY(logIn());
    server_->clearReceived();
    server_->sendLine(line);
    QVERIFY(sync());
    // The row's reply comes first and the probe's answer after it. value(0) gives an empty array
    // where at(0) would stop the program on an empty list.
    QCOMPARE(server_->receivedLines().value(0), reply);
}

void tst_Stars::serverCloses_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("before the challenge") << int(ConnectStat::Disconnected);
    QTest::newRow("awaiting acceptance") << int(ConnectStat::Connecting);
    QTest::newRow("logged in") << int(ConnectStat::Connected);
}

// A connection that had been established reports its end exactly once, whatever step the log-in
// had reached.
void tst_Stars::serverCloses()
{
    QFETCH(int, state);

    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    if (state == ConnectStat::Disconnected)
        server_->setMisbehaviour(StarsServer::Misbehaviour::NoChallenge);
    else if (state == ConnectStat::Connecting)
        server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    stars_->connectToStars();
    QVERIFY(connected.wait());
    QVERIFY(waitForState(state));
    // The server can see a connection before the client has noticed that its attempt succeeded.
    // For the first row the label says "Disconnected" from the start, so waitForState() is no
    // proof of anything and this wait is what makes the close hit an open connection.
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);

    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    server_->closeClients();
    QTRY_COMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
    QTRY_COMPARE(notReady.size(), 1);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
    // sendLine() returns the text that the send functions otherwise put in their signals.
    QCOMPARE(stars_->client()->sendLine(node, "", "Motor1", "Stop"),
             QString("Stars is not ready (Vexlor>Motor1 Stop)"));

    // A fresh log-in works after the drop.
    server_->setMisbehaviour(StarsServer::Misbehaviour::None);
    QVERIFY(logIn());
}

void tst_Stars::connectionRefused()
{
    quint16 port = 0;
    {
        // Listening on a free port and closing again yields a port number that was just available
        // and now refuses connections.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress(QHostAddress::LocalHost), 0));
        port = closed.serverPort();
    }
    stars_->portLE->setText(QString::number(port));
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    QSignalSpy stateChanges(socket(), &QAbstractSocket::stateChanged);
    // The spy goes on the socket before the attempt, because the error can come from within
    // connectToStars().
    QSignalSpy errors(socket(), &QAbstractSocket::errorOccurred);
    stars_->connectToStars();
    // Wine refuses within connectToHost() already (tools/socketends shows it).
    QVERIFY(!errors.isEmpty() || errors.wait());
    QCOMPARE(errors.at(0).at(0).value<QAbstractSocket::SocketError>(),
             QAbstractSocket::ConnectionRefusedError);
    QTRY_COMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    // Unlike a connection dropped before its challenge, one that was never established does not
    // count as having ended.
    QCOMPARE(notReady.size(), 0);
    QCOMPARE(
        logs_,
        QStringList {QStringLiteral("Stars server 127.0.0.1:%1: Connection refused").arg(port)});

    // The button makes a new attempt.
    stars_->portLE->setText(QString::number(server_->port()));
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QVERIFY(waitForState(ConnectStat::Connected));
}

// The text is read as a signed 32-bit number, or as 0 if it is none, and cut to its low 16 bits:
// 70000 - 65536 = 4464, -1 becomes 65535, and so does 2147483647. This shows why the text has to
// be checked before a connection is tried.
void tst_Stars::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");

    QTest::newRow("default") << "6057" << 6057;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("above 65535") << "70000" << 4464;
    QTest::newRow("negative") << "-1" << 65535;
    QTest::newRow("outside 32 bits") << "4294967296" << 0;
    QTest::newRow("largest 32-bit") << "2147483647" << 65535;
    QTest::newRow("number and text") << "80x" << 0;
}

void tst_Stars::portText()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(int(StarsClient::portFromText(text)), port);
}

// A host or port that names no server is said in red and nothing is tried: the field's text
// would otherwise go to the socket as some other port (70000 as 4464).
void tst_Stars::unusableServerIsSaid_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("said");

    const QString badPort
        = QStringLiteral("Port \"%1\" is not a number from 1 to 65535: not connecting");
    QTest::newRow("port above 65535") << "127.0.0.1"
                                      << "70000" << badPort.arg("70000");
    // Cut to 16 bits, this number is exactly the port of the running server. A client that skipped
    // the check would connect successfully here, so this row catches what the others could miss.
    QTest::newRow("port past the server's by 65536")
        << "127.0.0.1"
        << "server+65536" << badPort.arg("server+65536");
    QTest::newRow("port 0") << "127.0.0.1"
                            << "0" << badPort.arg("0");
    QTest::newRow("empty port") << "127.0.0.1"
                                << "" << badPort.arg("");
    QTest::newRow("port with a letter") << "127.0.0.1"
                                        << "60x7" << badPort.arg("60x7");
    QTest::newRow("empty host") << ""
                                << "server"
                                << "No server host given: not connecting";
    QTest::newRow("blank host") << "  \t "
                                << "server"
                                << "No server host given: not connecting";
}

void tst_Stars::unusableServerIsSaid()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, said);

    // "server" stands for this fixture's server port.
    const QString serverPort = QString::number(server_->port());
    // The placeholder with the offset is resolved by itself; in the other rows "server" becomes
    // the plain port and any other text stays as it is.
    const QString portText = port == "server+65536" ? QString::number(int(server_->port()) + 65536)
                                                    : QString(port).replace("server", serverPort);
    // Looks for the whole placeholder, because the messages about the host contain the word
    // "server" themselves.
    said.replace("server+65536", portText);
    stars_->hostLE->setText(host);
    stars_->portLE->setText(portText);
    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    // Nothing was started: an attempt would have left the unconnected state at once.
    QCOMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(redLogs_, QStringList {said});
    QCOMPARE(logs_, QStringList {said});
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));

    // Once corrected, the same button connects.
    stars_->hostLE->setText("127.0.0.1");
    stars_->portLE->setText(QString::number(server_->port()));
    QVERIFY(logIn());
    // The one connection is that of logIn() after the correction, so the click before it made
    // none.
    QCOMPARE(connected.size(), 1);
}

// The port field takes digits only, five at most; blanks around a host are no part of it.
void tst_Stars::typedServerFields()
{
    stars_->portLE->clear();
    // The digits among these are 6, 0, 5, 7, 1 and 2. Five fit, so the last one is refused along
    // with the other characters.
    QTest::keyClicks(stars_->portLE, " -6x0+5.7 12");
    QCOMPARE(stars_->portLE->text(), QString("60571"));

    stars_->hostLE->setText(" 127.0.0.1\t ");
    // Stands in for the user leaving the field, which is when the blanks are removed.
    emit stars_->hostLE->editingFinished();
    QCOMPARE(stars_->hostLE->text(), QString("127.0.0.1"));
    // This time no edit is finished, so connecting has to remove the blanks by itself, both in the
    // field and in the name given to the socket.
    stars_->hostLE->setText("  127.0.0.1  ");
    stars_->portLE->setText(QString::number(server_->port()));
    QVERIFY(logIn());
    QCOMPARE(stars_->hostLE->text(), QString("127.0.0.1"));
    QCOMPARE(socket()->peerName(), QString("127.0.0.1"));
}

void tst_Stars::silentServer()
{
    // The TCP connection is open but no challenge comes: still "Disconnected", and no send
    // writes anything.
    server_->setMisbehaviour(StarsServer::Misbehaviour::Silent);
    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    stars_->connectToStars();
    QVERIFY(connected.wait());
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    // The button drops the silent connection and makes a new one.
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QVERIFY(connected.wait());
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    // Neither call may write, although the TCP connection is open. The comparison of the received
    // bytes at the end proves it: they begin with the key line.
    stars_->client()->sendCmd("", "Motor1", "Stop");
    stars_->client()->setBusy(true);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    // The first connection is gone from the server and only its successor is left, so the
    // challenge below can reach just that one.
    QTRY_COMPARE(server_->clientCount(), 1);
    // The event loop is alive: a late challenge still starts the log-in.
    server_->sendLine("0");
    QVERIFY(waitForState(ConnectStat::Connecting));
    QVERIFY(serverHasLines(1));
    QCOMPARE(server_->receivedBytes(), QByteArray("Vexlor k0\n"));
}

void tst_Stars::garbageLeavesClientResponsive()
{
    QVERIFY(logIn());
    server_->clearReceived();
    QSignalSpy asks(stars_->client(), &StarsClient::anyAsk);
    QSignalSpy events(stars_->client(), &StarsClient::anyEvent);
    QSignalSpy answers(stars_->client(), &StarsClient::anyAns);
    // The length is given because the literal contains NUL bytes; without it the array would end
    // at the first one.
    server_->sendRaw(QByteArray("\x01\x02\x03\n>\n>>>>\n\t\t\n\x00\x00>\x00\n", 20)
                     + QByteArray(">A\n"));
    QVERIFY(sync());
    QCOMPARE(server_->receivedLines(), QList<QByteArray> {"Vexlor>Sync @IsBusy 0"});
    // ">A" lacks a body; "\0\0>\0" is a header with a NUL receiver and no body: both dropped.
    QCOMPARE(asks.size() + events.size() + answers.size(), 0);
    QVERIFY(stars_->client()->isConnected());
}

void tst_Stars::peerQuotingIsQuiet_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray notFound = "Vexlor>Term1 @Help Er: Command [a\"] not found.";
    QTest::newRow("unterminated quote")
        << QByteArray("Term1>Vexlor Help \"IsBusy")
        << QByteArray("Vexlor>Term1 @Help : Answer if Marlox is busy");
    QTest::newRow("bare item ending in a quote") << QByteArray("Term1>Vexlor Help a\"") << notFound;
    // Just under the line bound: once cost a copy of the rest of the line and a warning holding
    // it for every item.
    QByteArray many = "Term1>Vexlor Help";
    // 17 bytes of head and 20,000 items of three bytes make 60,017. The reply is the same as for
    // one item, since Help looks at the first name only.
    for (int i = 0; i < 20000; ++i)
        many += " a\"";
    QVERIFY(many.size() < StarsClient::maxLineLength);
    QTest::newRow("20,000 items ending in a quote") << many << notFound;
}

// What a peer sends is never the configuration: malformed quoting in a received line is repaired
// as in a configuration line, but nothing about it reaches the debug output.
void tst_Stars::peerQuotingIsQuiet()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);

    QVERIFY(logIn());
    server_->clearReceived();
    // Starts after the log-in, so what is captured comes from handling the received line.
    MessageCapture capture;
    server_->sendLine(line);
    QVERIFY(sync());
    QCOMPARE(server_->receivedLines(), (QList<QByteArray> {reply, "Vexlor>Sync @IsBusy 0"}));
    QCOMPARE(capture.messages(), QStringList());
    QVERIFY(stars_->client()->isConnected());
}

void tst_Stars::incomingLineBound_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closed");

    // A request whose reply echoes its parameter, padded to the given length with its LF.
    const auto request = [](qsizetype length) {
        // The head is 18 bytes and the LF one more, so length - 19 filler bytes make the line, LF
        // included, exactly as long as asked.
        const QByteArray head = "Term1>Vexlor Help ";
        return head + QByteArray(length - head.size() - 1, 'x') + '\n';
    };
    const QByteArray flood; // empty: the server streams 4 MiB without a line feed
    QTest::newRow("flood before the challenge") << int(ConnectStat::Disconnected) << flood << true;
    QTest::newRow("flood awaiting acceptance") << int(ConnectStat::Connecting) << flood << true;
    QTest::newRow("flood when logged in") << int(ConnectStat::Connected) << flood << true;
    // The bound includes the LF: a line of exactly that many bytes is handled and the one behind
    // it as well, while a single byte more ends the connection.
    QTest::newRow("line at the bound, then another line")
        << int(ConnectStat::Connected)
        << request(StarsClient::maxLineLength) + "Term1>Vexlor IsBusy\n"
        << false;
    QTest::newRow("one byte over the bound")
        << int(ConnectStat::Connected) << request(StarsClient::maxLineLength + 1) << true;
    // Blanks around a challenge are otherwise ignored, so this would be a good "7" if its length
    // did not rule it out.
    QTest::newRow("challenge over the bound")
        << int(ConnectStat::Disconnected) << QByteArray(StarsClient::maxLineLength, ' ') + "7\n"
        << true;
}

void tst_Stars::incomingLineBound()
{
    QFETCH(int, state);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closed);

    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    if (state == ConnectStat::Disconnected)
        server_->setMisbehaviour(StarsServer::Misbehaviour::Silent);
    else if (state == ConnectStat::Connecting)
        server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    stars_->connectToStars();
    QVERIFY(connected.wait());
    QVERIFY(waitForState(state));
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    if (state == ConnectStat::Connecting) {
        // The key line must have arrived before the record is cleared. Coming later, it would look
        // like something written during the flood.
        QVERIFY(serverHasLines(1));
        QCOMPARE(server_->receivedLines(), QList<QByteArray> {"Vexlor k1"});
    }
    server_->clearReceived();

    // What the client holds of an unfinished line, looked at each time the socket has read.
    qint64 peak = 0;
    QObject probe; // ends the connection with this function
    connect(socket(), &QIODevice::readyRead, &probe, [&] {
        // Adds what Qt has buffered to what the client has already taken over of an unfinished
        // line. Only the sum shows how much memory a peer can make the program use.
        peak = qMax(peak, socket()->bytesAvailable() + stars_->client()->pendingLineBytes());
    });
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    if (bytes.isEmpty())
        server_->flood(4 * 1024 * 1024);
    else
        server_->sendRaw(bytes);

    if (closed) {
        QVERIFY(notReady.wait(20000));
        QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
        // One line for the whole flood, however much of it was still on the way when the
        // connection was closed.
        QCOMPARE(redLogs_, QStringList {"line from the server too long; connection closed"});
        QCOMPARE(stars_->client()->pendingLineBytes(), 0);
        QVERIFY(server_->receivedBytes().isEmpty());
    } else {
        // The long line is allowed 20 seconds, since it may arrive in many pieces.
        QTRY_COMPARE_WITH_TIMEOUT(server_->receivedLines().size(), 2, 20000);
        const QByteArray echo = server_->receivedLines().at(0);
        // The whole line: its parameter is all but the head and the LF.
        QCOMPARE(echo,
                 "Vexlor>Term1 @Help Er: Command ["
                     + QByteArray(StarsClient::maxLineLength - 19, 'x') + "] not found.");
        QCOMPARE(server_->receivedLines().at(1), QByteArray("Vexlor>Term1 @IsBusy 0"));
        QVERIFY(stars_->client()->isConnected());
        QVERIFY(redLogs_.isEmpty());
    }
    QVERIFY2(peak <= StarsClient::maxLineLength, QByteArray::number(peak));
    // With a limited read buffer Qt stops taking data from the system, and TCP then slows the
    // sender down. Without the limit Qt would go on buffering on its own, whatever the client
    // does.
    QCOMPARE(socket()->readBufferSize(), qint64(StarsClient::maxLineLength));

    // The panel is usable again.
    server_->setMisbehaviour(StarsServer::Misbehaviour::None);
    if (closed)
        QVERIFY(logIn());
    // After a flood this goes over a new connection, otherwise over the one that has just carried
    // the long line.
    QVERIFY(sync());
}

void tst_Stars::peerStopsReading_data()
{
    QTest::addColumn<bool>("replies");
    QTest::newRow("replies to requests") << true;
    QTest::newRow("commands of the program") << false;
}

void tst_Stars::peerStopsReading()
{
    QFETCH(bool, replies);

    QVERIFY(logIn());
    server_->setReading(false);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    QSignalSpy asks(stars_->client(), &StarsClient::sendingAskToStars);
    QSignalSpy answers(stars_->client(), &StarsClient::sendingAnsToStars);
    qint64 peak = 0;
    // Called from the signals emitted at each send, so the backlog is measured at every line and
    // not at the end only.
    const auto notePending = [&] { peak = qMax(peak, socket()->bytesToWrite()); };
    QObject probe;
    connect(stars_->client(), &StarsClient::sendingAnsToStars, &probe, notePending);
    connect(stars_->client(), &StarsClient::sendingAskToStars, &probe, notePending);

    // Far more than the system's buffers on the way can take.
    const int lines = 2000;
    const QString big(30000, u'y');
    if (replies) {
        // Each request is answered with its parameter echoed.
        const QByteArray request = "Term1>Vexlor Help " + big.toLatin1() + '\n';
        // Requests go in batches of 50, each awaited before the next. The client thus gets to
        // answer, and the loop notices the end of the connection soon after it happens.
        for (int i = 0; i < lines && notReady.isEmpty(); i += 50) {
            server_->sendRaw(request.repeated(50));
            QVERIFY(
                QTest::qWaitFor([&] { return !notReady.isEmpty() || answers.size() >= i + 50; }));
        }
    } else {
        // No event loop runs in this loop, so the end has to be reported from within sendCmd() for
        // the condition to see it.
        for (int i = 0; i < lines && notReady.isEmpty(); ++i)
            stars_->client()->sendCmd("", "Motor1", big);
    }
    QCOMPARE(notReady.size(), 1);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(redLogs_,
             QStringList {"the server does not read what is sent (more than 1024 KiB waiting); "
                          "connection closed"});
    QVERIFY2(peak <= StarsClient::maxPendingWrite, QByteArray::number(peak));

    // The line that found the pile is not reported as sent; every one before it is.
    const QSignalSpy &sent = replies ? answers : asks;
    // The signal for the last line says it was not sent and the one before it does not, so exactly
    // one line fell to the closing of the connection.
    QVERIFY(sent.size() > 1);
    const QString last = sent.last().at(0).toString();
    QVERIFY2(last.startsWith("Stars is not ready (Vexlor>"), qPrintable(last.left(40)));
    QVERIFY(!sent.at(sent.size() - 2).at(0).toString().startsWith("Stars is not ready"));
    // Nothing more goes out, and nothing is logged for it.
    stars_->client()->sendCmd("", "Motor1", "Stop");
    QCOMPARE(asks.last().at(0).toString(), QString("Stars is not ready (Vexlor>Motor1 Stop)"));
    QCOMPARE(redLogs_.size(), 1);
}

// The two steps of a log-in, waiting for the challenge and for the answer to the key, have their
// own time and their own message. An empty red line marks the row where the log-in succeeds.
void tst_Stars::logInTimesOut_data()
{
    QTest::addColumn<StarsServer::Misbehaviour>("server");
    QTest::addColumn<QByteArray>("lateChallenge");
    QTest::addColumn<QByteArray>("keyFile");
    QTest::addColumn<QString>("redLine");

    QTest::newRow("no challenge") << StarsServer::Misbehaviour::Silent << QByteArray() << threeKeys
                                  << "no challenge from the server within 0.3 s; connection closed";
    // The challenge comes late; the key still gets the whole time of its own step.
    QTest::newRow("key not answered")
        << StarsServer::Misbehaviour::Silent << QByteArray("7") << threeKeys
        << "no answer to the key from the server within 0.3 s; connection closed";
    QTest::newRow("log-in in time")
        << StarsServer::Misbehaviour::None << QByteArray() << threeKeys << QString();
}

void tst_Stars::logInTimesOut()
{
    QFETCH(StarsServer::Misbehaviour, server);
    QFETCH(QByteArray, lateChallenge);
    QFETCH(QByteArray, keyFile);
    QFETCH(QString, redLine);

    writeKeys(keyFile);
    const auto timeout = 300ms;
    stars_->client()->setLogInTimeout(timeout);
    server_->setMisbehaviour(server);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    stars_->connectToStars();
    if (redLine.isEmpty()) {
        QVERIFY(waitForState(ConnectStat::Connected));
        // No step is left to time out once logged in.
        QVERIFY(!notReady.wait(1000));
        QVERIFY(stars_->client()->isConnected());
        QVERIFY(redLogs_.isEmpty());
        return;
    }
    QVERIFY(connected.wait());
    QElapsedTimer sinceChallenge;
    if (!lateChallenge.isEmpty()) {
        // 200 ms of the first step's 300 ms pass before the challenge comes. If the clock were not
        // started again, the end would follow about 100 ms later; at least 250 ms are demanded
        // below, with 50 ms left for timers that fire a little early.
        QVERIFY(!notReady.wait(200));
        server_->sendLine(lateChallenge);
        sinceChallenge.start();
    }
    QVERIFY(notReady.wait(5000));
    if (sinceChallenge.isValid())
        QVERIFY2(sinceChallenge.elapsed() >= 250, QByteArray::number(sinceChallenge.elapsed()));
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(redLogs_, QStringList {redLine});
    QTRY_COMPARE(server_->clientCount(), 0);
    if (!lateChallenge.isEmpty()) {
        QCOMPARE(server_->receivedLines(),
                 keyFile.isEmpty() ? QList<QByteArray>() : QList<QByteArray> {"Vexlor k1"});
    }

    // The button still logs in.
    writeKeys(threeKeys);
    server_->setMisbehaviour(StarsServer::Misbehaviour::None);
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QVERIFY(waitForState(ConnectStat::Connected));
    // Still the one line from before: the successful log-in added nothing red.
    QCOMPARE(redLogs_.size(), 1);
}

void tst_Stars::rejectionEndsTheLinesOfItsPacket()
{
    // Challenge, rejection and one more line in one read: the line after the rejection must not
    // start a second log-in on the closed connection.
    server_->setMisbehaviour(StarsServer::Misbehaviour::Silent);
    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    stars_->connectToStars();
    QVERIFY(connected.wait());
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    // 8 mod 3 is 2, so a second log-in would write "Vexlor k2" and log the sending of a key again.
    // Both are ruled out below.
    server_->sendRaw("7\nSystem>Vexlor Er: Bad key\n8\n");
    QVERIFY(notReady.wait());
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QTRY_COMPARE(server_->clientCount(), 0);
    QCOMPARE(server_->receivedLines(), QList<QByteArray> {"Vexlor k1"});
    QCOMPARE(logs_.count("sending key [Vexlor][********]"), 1);
}

void tst_Stars::shortSignalFormsReachReceivers()
{
    // Receivers that ask for fewer arguments (by signature, as older code connects) get the
    // lines the panel emits, and the defaults fill what an emitter leaves out.
    QSignalSpy logShort(stars_->client(), SIGNAL(log(QString)));
    QSignalSpy vlogShort(stars_->client(), SIGNAL(vlog(QString)));
    QSignalSpy logFull(stars_->client(), SIGNAL(log(QString, QColor)));
    QVERIFY(logShort.isValid() && vlogShort.isValid());

    QVERIFY(logIn());
    QVERIFY(logShort.contains(QVariantList {"Connected To Stars"}));
    QVERIFY(vlogShort.contains(QVariantList {"msg from stars[7]"}));
    QCOMPARE(logShort.size(), logFull.size());

    // Emitted without a colour, so the default has to appear in the full form: black.
    emit stars_->client()->log("plain");
    QCOMPARE(logFull.last(), (QVariantList {"plain", QColor(0, 0, 0)}));
    QCOMPARE(logShort.last(), QVariantList {"plain"});
}

namespace {

// A Qt message handler is a plain function and cannot carry data, so the list it fills and the
// handler it passes messages on to are kept here. The pointer is null outside keyNeverShown(), and
// nothing is collected then.
QStringList *capturedDebug = nullptr;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    if (capturedDebug)
        capturedDebug->append(msg);
    if (previousHandler)
        previousHandler(type, context, msg);
}

} // namespace

void tst_Stars::keyNeverShown()
{
    const QByteArray secret = "S3cr3t-Key-4711";
    // Three lines with challenge 1 make the second one the key that is sent.
    writeKeys("other\n" + secret + "\nthird\n");
    QStringList debug;
    capturedDebug = &debug;
    previousHandler = qInstallMessageHandler(captureMessage);

    server_->setChallenge("1");
    QVERIFY(logIn());
    // Proves that the secret really was used; without that, not finding it anywhere would mean
    // nothing.
    QCOMPARE(server_->receivedBytes(), "Vexlor " + secret + '\n');
    stars_->client()->sendCmd("", "Motor1", "Stop");
    stars_->client()->setLogSendingMsg(true);
    stars_->client()->sendCmd("", "Motor1", "Go");
    // A rejected log-in with the same key.
    stars_->connectToStars();
    QVERIFY(waitForState(ConnectStat::Disconnected));
    server_->setMisbehaviour(StarsServer::Misbehaviour::RejectAll);
    QSignalSpy rejected(server_.get(), &StarsServer::rejected);
    stars_->connectToStars();
    QVERIFY(rejected.wait());
    QVERIFY(waitForState(ConnectStat::Disconnected));
    // The history file is written by the same panel.
    stars_->hostLE->setText("127.0.0.1");
    // The end of the edit makes the panel write its history, which lands in the temporary
    // directory because the name is relative.
    emit stars_->hostLE->editingFinished();
    stars_->portLE->setText(QString::number(server_->port()));
    emit stars_->portLE->editingFinished();

    qInstallMessageHandler(previousHandler);
    capturedDebug = nullptr;

    QFile history("SSVHistory.dat");
    QVERIFY(history.open(QIODevice::ReadOnly));
    const QByteArray historyText = history.readAll();
    QVERIFY(historyText.startsWith("A: 127.0.0.1"));
    // One accepted and one rejected log-in, each logged once with the key hidden.
    QCOMPARE(logs_.count("sending key [Vexlor][********]"), 2);
    // Looks through both logs and the captured debug output, lines of all three log-in outcomes
    // together; the history file is checked on its own below.
    for (const QString &l : logs_ + vlogs_ + debug)
        QVERIFY2(!l.contains(QString::fromLatin1(secret)), qPrintable(l));
    QVERIFY(!historyText.contains(secret));
    // Guards the loop above, which would also pass with nothing to look at.
    QVERIFY(!logs_.isEmpty() && !vlogs_.isEmpty());
}

void tst_Stars::destroyingPanelClosesConnection()
{
    QVERIFY(logIn());
    QSignalSpy gone(server_.get(), &StarsServer::clientDisconnected);
    // Closing is left to the destructors alone. cleanup() resets the pointer a second time, which
    // does nothing on an empty one.
    stars_.reset();
    QVERIFY(gone.wait());
    QCOMPARE(server_->clientCount(), 0);
}

void tst_Stars::lowDelayOption()
{
    QVERIFY(logIn());
    // 1 means that Nagle's algorithm is off: a short command is not held back until the peer has
    // acknowledged the previous one.
    QCOMPARE(socket()->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
}

void tst_Stars::commandLeavesBeforeTheCallerGoesOn()
{
    QVERIFY(logIn());
    // Whatever the caller does next (the main window logs every command) must not hold it back.
    qint64 pendingWhenSent = -1;
    connect(stars_->client(), &StarsClient::sendingAskToStars, this,
            [this, &pendingWhenSent] { pendingWhenSent = socket()->bytesToWrite(); });
    stars_->client()->sendCmd("", "Shutter", "SetValue 1");
    QCOMPARE(pendingWhenSent, 0);
    QTRY_VERIFY(server_->messageLines().contains("Vexlor>Shutter SetValue 1"));
}

void tst_Stars::heldLinesLeaveTogether()
{
    QVERIFY(logIn());
    const qsizetype before = server_->receivedLines().size();
    // Holds nest: only the last release writes.
    stars_->client()->holdWrites();
    stars_->client()->holdWrites();
    for (const char *motor : {"Motor1", "Motor2", "Motor3"})
        QCOMPARE(stars_->client()->sendCommand("", motor, "Go"), StarsClient::SendResult::Written);
    // Still in the client's buffer: nothing has run an event loop that could write it.
    const qint64 held = socket()->bytesToWrite();
    // "Vexlor>Motor1 Go" with its LF is 17 bytes, so 51 are waiting. Each send has nevertheless
    // returned Written, which while a hold is on means accepted and not yet gone.
    QCOMPARE(held, qint64(3 * QByteArray("Vexlor>Motor1 Go\n").size()));
    stars_->client()->releaseWrites();
    // One of the two holds is still there, so the first release must leave the amount as it was.
    QCOMPARE(socket()->bytesToWrite(), held);
    stars_->client()->releaseWrites();
    QCOMPARE(socket()->bytesToWrite(), 0);
    QVERIFY(serverHasLines(before + 3));
    QCOMPARE(server_->receivedLines().mid(before),
             QList<QByteArray>({"Vexlor>Motor1 Go", "Vexlor>Motor2 Go", "Vexlor>Motor3 Go"}));

    // Released, a line leaves at once again; a release without a hold changes nothing.
    stars_->client()->releaseWrites();
    QCOMPARE(stars_->client()->sendCommand("", "Motor4", "Go"), StarsClient::SendResult::Written);
    QCOMPARE(socket()->bytesToWrite(), 0);
    QVERIFY(serverHasLines(before + 4));
    QVERIFY(redLogs_.isEmpty());
}

void tst_Stars::heldBurstBounded()
{
    QVERIFY(logIn());
    const qsizetype before = server_->receivedLines().size();
    const QString text = QString(1000, u'x');
    // 14 bytes before the text, 1000 of text and the LF: 1015. The number of lines below is chosen
    // to make about three times the bound, so the buffer has to empty itself more than once.
    const qint64 lineBytes = QByteArray("Vexlor>Motor1 ").size() + 1000 + 1;
    const int lines = int(3 * StarsLink::maxHeldBytes / lineBytes);
    stars_->client()->holdWrites();
    qint64 peak = 0;
    for (int i = 0; i < lines; ++i) {
        QCOMPARE(stars_->client()->sendCommand("", "Motor1", text),
                 StarsClient::SendResult::Written);
        peak = qMax(peak, socket()->bytesToWrite());
    }
    // A burst that fills the bound goes out without waiting for the release; the peer reads.
    QVERIFY2(peak < StarsLink::maxHeldBytes + lineBytes, QByteArray::number(peak));
    // The line that reaches the bound sends everything off, so the largest amount seen after a
    // send is that of the line before, less than one line short of the bound. A smaller peak would
    // mean that lines were not really held.
    QVERIFY(peak >= StarsLink::maxHeldBytes - lineBytes);
    stars_->client()->releaseWrites();
    QVERIFY(serverHasLines(before + lines));
    QVERIFY(redLogs_.isEmpty());
}

quint16 tst_Stars::closedPort()
{
    // The listener closes when the function returns, and from then on its port refuses
    // connections. 0 tells that none was to be had; callers check for it before using the number.
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.serverPort();
}

namespace {

const QColor red(255, 0, 0);
const QColor black(0, 0, 0);

// The lines of a log spy that tell about the connection itself (not the key exchange).
QStringList connectionLines(const QSignalSpy &logs)
{
    // Goes by the beginning of a line. "Log-in to" takes in the lines about a cancelled or
    // unsuccessful log-in, while "Log-in refused by the server" is left out.
    static const QRegularExpression about(
        QStringLiteral("^(Stars server |Retrying |Reconnected |Log-in to )"));
    QStringList lines;
    for (const QList<QVariant> &args : logs) {
        if (about.match(args.at(0).toString()).hasMatch())
            lines.append(args.at(0).toString());
    }
    return lines;
}

QColor colourOf(const QSignalSpy &logs, const QString &line)
{
    // Gives the colour of the first line with this text. If there is none, the result is an
    // invalid colour, which equals neither red nor black and so fails the comparison.
    for (const QList<QVariant> &args : logs) {
        if (args.at(0).toString() == line)
            return args.at(1).value<QColor>();
    }
    return QColor();
}

} // namespace

void tst_Stars::connectionOutcomes_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("serverPort"); // the test server's port, or one nothing listens on
    QTest::addColumn<bool>("dropAfterLogIn");
    QTest::addColumn<QString>("reason");

    QTest::newRow("refused port") << "127.0.0.1" << false << false << "Connection refused";
    // A name that cannot be a host name fails before any lookup: nothing is asked of a name
    // server beyond this machine (a lookup thread still at work at the exit also shows as a leak
    // under the sanitizer).
    QTest::newRow("unresolvable name")
        << "vexlor test.invalid" << true << false << "Host not found";
    QTest::newRow("drop by the server")
        << "127.0.0.1" << true << true << "The remote host closed the connection";
}

void tst_Stars::connectionOutcomes()
{
    QFETCH(QString, host);
    QFETCH(bool, serverPort);
    QFETCH(bool, dropAfterLogIn);
    QFETCH(QString, reason);

    const quint16 port = serverPort ? server_->port() : closedPort();
    QVERIFY(port != 0);
    stars_->hostLE->setText(host);
    stars_->portLE->setText(QString::number(port));
    if (dropAfterLogIn)
        QVERIFY(logIn());
    // Set up after the log-in for the row with the drop, so both spies hold only what belongs to
    // the end of the connection.
    QSignalSpy logs(stars_->client(),
                    qOverload<const QString &, const QColor &>(&StarsClient::log));
    QSignalSpy errors(socket(), &QAbstractSocket::errorOccurred);

    if (dropAfterLogIn)
        server_->closeClients();
    else
        stars_->connectToStars();
    QVERIFY(QTest::qWaitFor([&] { return errors.size() == 1; }, 30000));
    QTRY_COMPARE(socket()->state(), QAbstractSocket::UnconnectedState);

    const QString line = QStringLiteral("Stars server %1:%2: %3").arg(host).arg(port).arg(reason);
    QCOMPARE(connectionLines(logs), QStringList {line});
    QCOMPARE(colourOf(logs, line), red);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
    QVERIFY(!stars_->client()->isRetrying());
}

// A host that drops the connection request: the attempt ends after its time-out with one red
// line naming the server, and counts as a failed attempt.
void tst_Stars::connectionRequestTimesOut_data()
{
    QTest::addColumn<int>("reconnectMs");
    QTest::addColumn<QString>("status");
    QTest::newRow("no retries") << 0 << "Disconnected";
    // A minute between attempts keeps a second one from starting within the test, so the red line
    // stays the only one and the label stays at "Retrying".
    QTest::newRow("retried") << 60000 << "Retrying";
}

void tst_Stars::connectionRequestTimesOut()
{
    QFETCH(int, reconnectMs);
    QFETCH(QString, status);
    SKIP_WITHOUT_DROPPING_HOST();
    DroppingListener host;
    QVERIFY(host.isReady());
    stars_->portLE->setText(QString::number(host.port()));
    stars_->client()->setConnectTimeout(std::chrono::milliseconds(300));
    stars_->client()->setReconnectInterval(reconnectMs);

    stars_->connectToStars();
    // Holds right after the call, because the address needs no lookup and the request stays
    // unanswered.
    QCOMPARE(socket()->state(), QAbstractSocket::ConnectingState);
    const QString line = QStringLiteral("Stars server 127.0.0.1:%1: no answer to the connection "
                                        "request within 0.3 s")
                             .arg(host.port());
    QTRY_COMPARE(redLogs_, QStringList {line});
    QCOMPARE(stars_->statusL->text(), status);
    QCOMPARE(stars_->client()->isRetrying(), reconnectMs > 0);
    if (reconnectMs == 0)
        QCOMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
}

// While the request is pending, the button cancels it (the log says so) and a second press
// tries again.
void tst_Stars::connectionRequestCancelled()
{
    SKIP_WITHOUT_DROPPING_HOST();
    DroppingListener host;
    QVERIFY(host.isReady());
    stars_->portLE->setText(QString::number(host.port()));
    stars_->connectToStars();
    QCOMPARE(socket()->state(), QAbstractSocket::ConnectingState);
    // While the request is pending the button still reads "Connect", although pressing it now
    // cancels.
    QCOMPARE(stars_->connectB->text(), QString("Connect"));

    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QCOMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(logs_.constLast(),
             QStringLiteral("Connection to 127.0.0.1:%1 cancelled").arg(host.port()));
    QVERIFY(redLogs_.isEmpty());
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));

    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QCOMPARE(socket()->state(), QAbstractSocket::ConnectingState);
}

// The user disconnects while the server takes nothing: the connection is dropped after the close
// time-out instead of staying "Connected" with every send refused.
void tst_Stars::closeEndsWithinItsTime()
{
    // A small buffer on the server's side fills up sooner, so fewer lines are needed before some
    // wait in the client.
    server_->setReceiveBufferSize(64 * 1024);
    QVERIFY(logIn());
    server_->setReading(false);
    const QString big(16 * 1024, u'z');
    // Until some of it waits in the program's own buffer.
    for (int i = 0; i < 1024 && socket()->bytesToWrite() == 0; ++i)
        stars_->client()->sendCmd("", "Motor1", big);
    QVERIFY(socket()->bytesToWrite() > 0);
    QVERIFY(stars_->client()->isConnected());
    stars_->client()->setCloseTimeout(std::chrono::milliseconds(300));
    QSignalSpy lost(stars_->client(), &StarsClient::unflushedLost);

    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    // The connection counts as ended for senders from the press on, while the socket is still
    // trying to get rid of its data.
    QVERIFY(!stars_->client()->isConnected());
    QVERIFY(waitForState(ConnectStat::Disconnected));
    QCOMPARE(redLogs_,
             QStringList {QStringLiteral("Stars server 127.0.0.1:%1 did not close the connection "
                                         "within 0.3 s; connection dropped")
                              .arg(server_->port())});
    // The data left in the buffer is given up with the connection, and that is announced once.
    QCOMPARE(lost.size(), 1);
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
}

void tst_Stars::reconnectsWhenTheServerComes()
{
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    stars_->portLE->setText(QString::number(port));
    stars_->client()->setReconnectInterval(100);
    QSignalSpy logs(stars_->client(),
                    qOverload<const QString &, const QColor &>(&StarsClient::log));
    QSignalSpy states(socket(), &QAbstractSocket::stateChanged);
    // Each attempt passes through the connecting state once, so counting these changes counts the
    // attempts, including those the log is silent about.
    const auto attempts = [&states] {
        return std::count_if(states.cbegin(), states.cend(), [](const QList<QVariant> &args) {
            return args.at(0).value<QAbstractSocket::SocketState>()
                == QAbstractSocket::ConnectingState;
        });
    };

    // Started before the server: several attempts fail, and the log says so once.
    stars_->connectToStars();
    QVERIFY(QTest::qWaitFor([&] { return attempts() >= 3; }));
    QVERIFY(stars_->client()->isRetrying());
    QCOMPARE(stars_->statusL->text(), QString("Retrying"));
    QCOMPARE(stars_->connectB->text(), QString("Disconnect"));
    const QString refused
        = QStringLiteral("Stars server 127.0.0.1:%1: Connection refused").arg(port);
    const QString retrying
        = QStringLiteral("Retrying the connection to 127.0.0.1:%1 every 0.1 s").arg(port);
    const QString reconnected = QStringLiteral("Reconnected to 127.0.0.1:%1").arg(port);
    // At least three attempts have failed by now, yet there is one line for the refusal and one
    // for the retries.
    QCOMPARE(connectionLines(logs), QStringList({refused, retrying}));
    QCOMPARE(colourOf(logs, refused), red);
    // Retrying is news, not a fault.
    QCOMPARE(colourOf(logs, retrying), black);

    StarsServer later;
    // Takes the very port the client keeps trying, and the key file of the fixture, so that the
    // next attempt logs in.
    later.setKeyFile(dir_->filePath("Vexlor.key"));
    QVERIFY(later.listen(port));
    QSignalSpy connections(&later, &StarsServer::clientConnected);
    // Bounded by the outcome: a rejected key ends the retries.
    QVERIFY(QTest::qWaitFor(
        [&] { return stars_->client()->isConnected() || !stars_->client()->isRetrying(); }));
    QVERIFY(stars_->client()->isConnected());
    QVERIFY(!stars_->client()->isRetrying());
    QCOMPARE(connectionLines(logs), QStringList({refused, retrying, reconnected}));
    stars_->client()->sendCmd("", "Motor1", "Stop");
    QTRY_VERIFY(later.messageLines().contains("Vexlor>Motor1 Stop"));

    // A drop by the server is said and retried like a failed start.
    later.closeClients();
    // Three lines from before, then the drop, the retrying and the reconnection. After a success
    // the announcements start afresh.
    QVERIFY(QTest::qWaitFor([&] { return connectionLines(logs).size() == 6; }, 5000));
    QVERIFY(stars_->client()->isConnected());
    const QString dropped
        = QStringLiteral("Stars server 127.0.0.1:%1: The remote host closed the connection")
              .arg(port);
    QCOMPARE(connectionLines(logs),
             QStringList({refused, retrying, reconnected, dropped, retrying, reconnected}));
    QCOMPARE(connections.size(), 2);

    // The user's Disconnect is not undone.
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QVERIFY(waitForState(ConnectStat::Disconnected));
    // One second is ten intervals, enough for a retry to show itself.
    QVERIFY(!connections.wait(1000));
    QCOMPARE(connections.size(), 2);
    QCOMPARE(later.clientCount(), 0);
    QVERIFY(!stars_->client()->isRetrying());
    QCOMPARE(connectionLines(logs).size(), 6);
}

// Retrying makes sense for a server that is away, not for a log-in that would fail again in the
// same way: a refused key or a missing one ends the attempts.
void tst_Stars::failedLogInNotRetried_data()
{
    QTest::addColumn<StarsServer::Misbehaviour>("misbehaviour");
    QTest::addColumn<QByteArray>("keyFile");
    QTest::addColumn<QList<QByteArray>>("keyLines");

    QTest::newRow("wrong key") << StarsServer::Misbehaviour::RejectAll << threeKeys
                               << QList<QByteArray> {"Vexlor k1"};
    // No key goes out: the program ends the connection.
    QTest::newRow("no key to send")
        << StarsServer::Misbehaviour::None << QByteArray() << QList<QByteArray> {};
}

void tst_Stars::failedLogInNotRetried()
{
    QFETCH(StarsServer::Misbehaviour, misbehaviour);
    QFETCH(QByteArray, keyFile);
    QFETCH(QList<QByteArray>, keyLines);

    writeKeys(keyFile);
    server_->setMisbehaviour(misbehaviour);
    stars_->client()->setLogInTimeout(300ms);
    stars_->client()->setReconnectInterval(50);
    QSignalSpy logs(stars_->client(),
                    qOverload<const QString &, const QColor &>(&StarsClient::log));
    QSignalSpy connections(server_.get(), &StarsServer::clientConnected);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    stars_->connectToStars();
    QVERIFY(notReady.wait());
    // Ten intervals of 50 ms pass without a new connection.
    QVERIFY(!connections.wait(500));
    QCOMPARE(connections.size(), 1);
    QCOMPARE(server_->receivedLines(), keyLines);
    QVERIFY(!stars_->client()->isRetrying());
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
    const QString notRetrying
        = QStringLiteral("Log-in to 127.0.0.1:%1 did not succeed; not retrying")
              .arg(server_->port());
    QVERIFY2(connectionLines(logs).contains(notRetrying),
             qPrintable(connectionLines(logs).join('\n')));
    QCOMPARE(colourOf(logs, notRetrying), red);
    // The search is case-sensitive, so the "not retrying" of the expected line does not count.
    QVERIFY(!connectionLines(logs).join('\n').contains("Retrying"));
}

void tst_Stars::notSentReasonFollowsTheState()
{
    QCOMPARE(stars_->client()->notSentReason(), QString("not connected"));
    server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    stars_->connectToStars();
    QVERIFY(waitForState(ConnectStat::Connecting));
    // The TCP connection is open here, and the reason says what is still missing.
    QCOMPARE(stars_->client()->notSentReason(), QString("not logged in"));
}

namespace {

// Where the test's server misbehaves, and how.
enum class Step { BeforeChallenge, WithChallenge, KeyReceived, LoggedIn };
// KernelRefusal: the refusal as the STARS kernel words it, and its close right after.
enum class Act { Reset, Close, Silent, Reject, KernelRefusal };

} // namespace

void tst_Stars::misbehavingServer_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<Act>("act");
    QTest::addColumn<int>("retryMs");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("button");
    // The red lines, %1 standing for the server's "host:port"; the same with retries on, which
    // add their black "Retrying" line.
    QTest::addColumn<QStringList>("redLines");
    // 1: "sending key" logged once; 0: not logged; -1: either (a close races the key line).
    QTest::addColumn<int>("keyLogged");

    const QString closed = QStringLiteral("Stars server %1: The remote host closed the connection");
    // Qt names a reset found while reading as it names a close.
    const QString reset = closed;
    const QString noChallenge
        = QStringLiteral("no challenge from the server within 0.3 s; connection closed");
    const QString noAnswer
        = QStringLiteral("no answer to the key from the server within 0.3 s; connection closed");
    const QString notRetrying = QStringLiteral("Log-in to %1 did not succeed; not retrying");
    const QString refused = QStringLiteral("Log-in refused by the server: Bad key");

    // One entry describes a fault without retries; the loop below turns it into two test rows, the
    // second with an interval of 200 ms and a label and button to match.
    struct Row
    {
        const char *name;
        Step step;
        Act act;
        QStringList redLines;
        int keyLogged;
    };
    const Row rows[] = {
        {"before the challenge: reset", Step::BeforeChallenge, Act::Reset, {reset}, 0},
        {"before the challenge: close", Step::BeforeChallenge, Act::Close, {closed}, 0},
        {"before the challenge: silent", Step::BeforeChallenge, Act::Silent, {noChallenge}, 0},
        {"with the challenge: reset", Step::WithChallenge, Act::Reset, {reset}, 0},
        {"with the challenge: close", Step::WithChallenge, Act::Close, {closed}, -1},
        {"key received: reset", Step::KeyReceived, Act::Reset, {reset}, 1},
        {"key received: close", Step::KeyReceived, Act::Close, {closed}, 1},
        {"key received: silent", Step::KeyReceived, Act::Silent, {noAnswer}, 1},
        {"key received: reject", Step::KeyReceived, Act::Reject, {refused}, 1},
        {"key received: refused and closed",
         Step::KeyReceived,
         Act::KernelRefusal,
         {QStringLiteral("Log-in refused by the server: Bad node name or key")},
         1},
        {"logged in: reset", Step::LoggedIn, Act::Reset, {reset}, 1},
        {"logged in: close", Step::LoggedIn, Act::Close, {closed}, 1},
        {"logged in: silent", Step::LoggedIn, Act::Silent, {}, 1},
    };
    for (const Row &r : rows) {
        // Silence after the log-in is normal, as a server speaks when it has something to say. It
        // is the one combination in which the connection stays.
        const bool stays = r.step == Step::LoggedIn && r.act == Act::Silent;
        QTest::addRow("%s", r.name)
            << r.step << r.act << 0 << (stays ? "Connected" : "Disconnected")
            << (stays ? "Disconnect" : "Connect") << r.redLines << r.keyLogged;
        // Only a rejection ends the retries; every other end is retried.
        const bool refused = r.act == Act::Reject || r.act == Act::KernelRefusal;
        const bool retried = !stays && !refused;
        // While retries go on, the button reads "Disconnect", since pressing it stops them. After
        // a refusal the red line that no retry follows is added.
        QTest::addRow("%s, retrying", r.name)
            << r.step << r.act << 200
            << (stays         ? "Connected"
                    : retried ? "Retrying"
                              : "Disconnected")
            << (stays         ? "Disconnect"
                    : retried ? "Disconnect"
                              : "Connect")
            << (refused ? r.redLines + QStringList {notRetrying} : r.redLines) << r.keyLogged;
    }
}

void tst_Stars::misbehavingServer()
{
    QFETCH(Step, step);
    QFETCH(Act, act);
    QFETCH(int, retryMs);
    QFETCH(QString, label);
    QFETCH(QString, button);
    QFETCH(QStringList, redLines);
    QFETCH(int, keyLogged);

    HandPeer peer;
    QVERIFY(peer.listen());
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(peer.port());
    // The port is known only now. replace() rather than arg() is used because some of the lines
    // have no place for the address.
    for (QString &l : redLines)
        l.replace(QLatin1String("%1"), endpoint);
    stars_->portLE->setText(QString::number(peer.port()));
    stars_->client()->setLogInTimeout(300ms);
    stars_->client()->setReconnectInterval(retryMs);
    QSignalSpy ready(stars_->client(), &StarsClient::starsIsReady);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);

    stars_->connectToStars();
    QVERIFY(peer.accept());
    // The client must know that it is connected before the peer acts. Otherwise a reset could end
    // the attempt itself, which is reported in a different way.
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
    if (step != Step::BeforeChallenge)
        peer.send("7\n");
    if (step == Step::KeyReceived || step == Step::LoggedIn) {
        QVERIFY(peer.nextLineIs("Vexlor k1"));
        QVERIFY(waitForState(ConnectStat::Connecting));
    }
    if (step == Step::LoggedIn) {
        peer.send("System>Vexlor Ok:\n");
        QVERIFY(ready.wait());
    }

    switch (act) {
    case Act::Reset:
        peer.reset();
        break;
    case Act::Close:
        peer.close();
        break;
    case Act::KernelRefusal:
        // The reason has to be read although the close follows at once. The expected red lines
        // hold the refusal only, so the close adds no line of its own.
        peer.send("System> Er: Bad node name or key\n");
        peer.close();
        break;
    case Act::Reject:
        peer.send("System>Vexlor Er: Bad key\n");
        break;
    case Act::Silent:
        break;
    }
    if (label == "Connected") {
        // Over three times the log-in limit of 300 ms, so a timer left over from the log-in would
        // show.
        QVERIFY(!notReady.wait(1000));
    } else {
        QVERIFY(notReady.wait());
        QTRY_COMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
    }
    QCOMPARE(notReady.size(), label == "Connected" ? 0 : 1);
    QCOMPARE(stars_->statusL->text(), label);
    QCOMPARE(stars_->connectB->text(), button);
    QCOMPARE(redLogs_, redLines);
    if (keyLogged >= 0)
        QCOMPARE(logs_.count("sending key [Vexlor][********]"), keyLogged);
    QCOMPARE(stars_->client()->isConnected(), label == "Connected");
    if (label != "Connected") {
        QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Stop"),
                 StarsClient::SendResult::NotConnected);
        QCOMPARE(ready.size(), step == Step::LoggedIn ? 1 : 0);
    }
    const QString retrying
        = QStringLiteral("Retrying the connection to %1 every 0.2 s").arg(endpoint);
    QCOMPARE(logs_.count(retrying), label == "Retrying" ? 1 : 0);
    if (label == "Retrying") {
        // And it does try again, quietly.
        QVERIFY(peer.accept());
        QCOMPARE(redLogs_, redLines);
    }
}

void tst_Stars::sendIntoResetConnection()
{
    HandPeer peer;
    QVERIFY(peer.listen());
    stars_->portLE->setText(QString::number(peer.port()));
    QSignalSpy asks(stars_->client(), &StarsClient::sendingAskToStars);
    QVERIFY(logInThrough(peer));
    QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Go"), StarsClient::SendResult::Written);
    QVERIFY(peer.nextLineIs("Vexlor>Motor1 Go"));

    // The reset is on the client's side of the wire before its event loop has seen it.
    peer.reset();
    QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Stop"),
             StarsClient::SendResult::WriteFailed);
    // A line whose write failed is reported as not sent, like one that was refused beforehand.
    QCOMPARE(asks.last().at(0).toString(), QString("Stars is not ready (Vexlor>Motor1 Stop)"));
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
    QCOMPARE(redLogs_.size(), 1);
    // Only the beginning is compared: which reason the system gives for the failed write is left
    // open.
    QVERIFY2(redLogs_.constFirst().startsWith(
                 QStringLiteral("Stars server 127.0.0.1:%1: ").arg(peer.port())),
             qPrintable(redLogs_.join('\n')));
    QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Stop"),
             StarsClient::SendResult::NotConnected);
    QCOMPARE(stars_->client()->notSentReason(), QString("not connected"));

    // A failure is not carried over to the next connection's lines.
    QVERIFY(logInThrough(peer));
    QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Again"),
             StarsClient::SendResult::Written);
    QCOMPARE(asks.last().at(0).toString(), QString("Vexlor>Motor1 Again"));
    QVERIFY(peer.nextLineIs("Vexlor>Motor1 Again"));
}

void tst_Stars::heldLinesLostWithTheConnection()
{
    HandPeer peer;
    QVERIFY(peer.listen());
    stars_->portLE->setText(QString::number(peer.port()));
    QVERIFY(logInThrough(peer));

    stars_->client()->holdWrites();
    QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Go"), StarsClient::SendResult::Written);
    QCOMPARE(stars_->client()->sendCommand("", "Motor2", "Go"), StarsClient::SendResult::Written);
    // The reset reaches the client's side of the wire while the lines wait in its buffer.
    peer.reset();
    QVERIFY(redLogs_.isEmpty());
    // The write happens in here, meets the reset and fails, so the message is in the log as soon
    // as the call returns.
    stars_->client()->releaseWrites();
    // The lines were logged as sent; the log now says that they did not go out.
    QVERIFY2(redLogs_.contains("2 lines logged as sent did not go out: the connection ended"),
             qPrintable(redLogs_.join('\n')));
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Stop"),
             StarsClient::SendResult::NotConnected);
}

// The count of lines that did not go out is that of the write that was lost: neither the lines
// of earlier writes that went out nor those of an earlier connection.
void tst_Stars::lostCountHasOnlyTheLostWrite()
{
    HandPeer peer;
    QVERIFY(peer.listen());
    stars_->portLE->setText(QString::number(peer.port()));
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    // Leaves its hold in place, so the caller decides what happens between the lines and the
    // write. Each call needs one releaseWrites() to follow.
    const auto heldWrite = [this](int lines) {
        stars_->client()->holdWrites();
        for (int i = 0; i < lines; ++i)
            QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Go"),
                     StarsClient::SendResult::Written);
    };
    const QString three = "3 lines logged as sent did not go out: the connection ended";
    const QString one = "1 line logged as sent did not go out: the connection ended";

    QVERIFY(logInThrough(peer));
    // Two writes that go out, then one that the reset loses.
    heldWrite(2);
    stars_->client()->releaseWrites();
    heldWrite(1);
    stars_->client()->releaseWrites();
    QVERIFY(peer.nextLineIs("Vexlor>Motor1 Go"));
    // Three lines went out earlier and three are lost now. A count that was not reset after each
    // successful write would say 6.
    heldWrite(3);
    peer.reset();
    stars_->client()->releaseWrites();
    QCOMPARE(redLogs_.filter("did not go out"), QStringList {three});

    // Lines held while the connection ends are not counted on the next one.
    QVERIFY(logInThrough(peer));
    heldWrite(2);
    peer.reset();
    // Here the event loop runs and the client learns of the end before the release. The release
    // then has nothing to write, but it is still needed to balance the hold.
    QVERIFY(notReady.wait());
    stars_->client()->releaseWrites();
    QVERIFY(logInThrough(peer));
    // With the two lines of the old connection carried over, this would be reported as 3 and not
    // as 1.
    heldWrite(1);
    peer.reset();
    stars_->client()->releaseWrites();
    QCOMPARE(redLogs_.filter("did not go out"), (QStringList {three, one}));

    // A long burst goes out before its release once it fills the bound; only the lines held
    // after that are lost with the release's write.
    QVERIFY(logInThrough(peer));
    stars_->client()->holdWrites();
    const QString text(1000, u'x');
    // The lines pile up until one brings them to the bound and they all go out.
    int sent = 0;
    // The backlog grows with each line and drops to zero with the one that reaches the bound,
    // which ends the loop. The limit of 1000 only keeps it from running on if that does not
    // happen.
    do {
        QCOMPARE(stars_->client()->sendCommand("", "Motor1", text),
                 StarsClient::SendResult::Written);
        ++sent;
    } while (socket()->bytesToWrite() > 0 && sent < 1000);
    // If the first line had gone out at once, nothing would have been held and the rest would
    // prove nothing.
    QVERIFY(sent > 1);
    QCOMPARE(socket()->bytesToWrite(), 0);
    QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Go"), StarsClient::SendResult::Written);
    QCOMPARE(stars_->client()->sendCommand("", "Motor1", "Go"), StarsClient::SendResult::Written);
    peer.reset();
    stars_->client()->releaseWrites();
    QCOMPARE(
        redLogs_.filter("did not go out"),
        (QStringList {three, one, "2 lines logged as sent did not go out: the connection ended"}));
}

void tst_Stars::retriesStoppedByTheButton_data()
{
    QTest::addColumn<bool>("attemptOpen");
    QTest::newRow("waiting for the next attempt") << false;
    QTest::newRow("attempt awaiting the challenge") << true;
}

void tst_Stars::retriesStoppedByTheButton()
{
    QFETCH(bool, attemptOpen);

    const quint16 port = closedPort();
    QVERIFY(port != 0);
    stars_->portLE->setText(QString::number(port));
    // The interval decides what the press meets: with 60 s the client sits waiting between two
    // attempts, with 50 ms it soon finds the silent server and has an attempt open.
    stars_->client()->setReconnectInterval(attemptOpen ? 50 : 60000);
    QSignalSpy states(socket(), &QAbstractSocket::stateChanged);
    stars_->connectToStars();
    QTRY_COMPARE(stars_->statusL->text(), QString("Retrying"));
    QCOMPARE(stars_->connectB->text(), QString("Disconnect"));
    QCOMPARE(stars_->statusL->styleSheet(), QString("background-color: rgb(255, 243, 162);"));

    // A server that takes the connection and says nothing: the retry's attempt stays open.
    StarsServer silent;
    silent.setMisbehaviour(StarsServer::Misbehaviour::Silent);
    QSignalSpy silentClients(&silent, &StarsServer::clientDisconnected);
    if (attemptOpen) {
        // Listens on the port the client is already trying, so the next retry gets through but
        // receives no challenge.
        QVERIFY(silent.listen(port));
        QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);
        // An open TCP connection alone does not end the retrying; the label keeps it until the
        // server has answered.
        QCOMPARE(stars_->statusL->text(), QString("Retrying"));
        QCOMPARE(stars_->connectB->text(), QString("Disconnect"));
    }

    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    const QString stopped
        = QStringLiteral("Stopped retrying the connection to 127.0.0.1:%1").arg(port);
    QCOMPARE(logs_.count(stopped), 1);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
    QVERIFY(!stars_->client()->isRetrying());
    QCOMPARE(socket()->state(), QAbstractSocket::UnconnectedState);
    if (attemptOpen)
        QVERIFY(silentClients.wait());
    // No attempt follows.
    states.clear();
    // Six of the short intervals. Any new attempt would change the socket's state at once.
    QVERIFY(!states.wait(300));
    QCOMPARE(silent.clientCount(), 0);

    // The button connects again afterwards.
    if (!attemptOpen)
        stars_->portLE->setText(QString::number(server_->port()));
    else
        silent.setMisbehaviour(StarsServer::Misbehaviour::None);
    silent.setKeyFile(dir_->filePath("Vexlor.key"));
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QVERIFY(waitForState(ConnectStat::Connected));
}

void tst_Stars::retriesSwitchedOffLetTheAttemptFinish()
{
    const quint16 port = closedPort();
    QVERIFY(port != 0);
    stars_->portLE->setText(QString::number(port));
    stars_->client()->setReconnectInterval(50);
    stars_->connectToStars();
    QTRY_COMPARE(stars_->statusL->text(), QString("Retrying"));
    StarsServer later;
    later.setMisbehaviour(StarsServer::Misbehaviour::Silent);
    QSignalSpy connected(&later, &StarsServer::clientConnected);
    QVERIFY(later.listen(port));
    QVERIFY(connected.wait());
    QTRY_COMPARE(socket()->state(), QAbstractSocket::ConnectedState);

    // Turning retries off is not a disconnect. The label falls back to what a first attempt would
    // show while it waits for its challenge, and the open connection stays.
    stars_->client()->setReconnectInterval(0);
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    QCOMPARE(stars_->connectB->text(), QString("Connect"));
    QVERIFY(!stars_->client()->isRetrying());
    // The attempt under way still logs in...
    later.sendLine("7");
    QVERIFY(QTest::qWaitFor([&] { return !later.receivedLines().isEmpty(); }));
    QCOMPARE(later.receivedLines(), QList<QByteArray> {"Vexlor k1"});
    later.sendLine("System>Vexlor Ok:");
    QVERIFY(waitForState(ConnectStat::Connected));
    // ...and its end is not retried.
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    later.closeClients();
    QVERIFY(notReady.wait());
    QVERIFY(!connected.wait(300));
    QCOMPARE(stars_->statusL->text(), QString("Disconnected"));
    // The one line dates from the first failure; the drop after the log-in added none.
    QCOMPARE(logs_.count(
                 QStringLiteral("Retrying the connection to 127.0.0.1:%1 every 0.05 s").arg(port)),
             1);
}

void tst_Stars::restartDuringKeyCheckIsRetried()
{
    // The server goes away while checking the key: nothing rejected it, so it is tried again.
    server_->setMisbehaviour(StarsServer::Misbehaviour::CloseOnKey);
    stars_->client()->setReconnectInterval(50);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    QSignalSpy rejected(server_.get(), &StarsServer::rejected);
    stars_->connectToStars();
    QVERIFY(notReady.wait());
    QVERIFY(stars_->client()->isRetrying());
    // No event loop runs between the end of the wait and this line, so the next attempt cannot
    // start before the server behaves again.
    server_->setMisbehaviour(StarsServer::Misbehaviour::None);
    QVERIFY(waitForState(ConnectStat::Connected));
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(server_->port());
    QCOMPARE(logs_.count(QStringLiteral("Reconnected to %1").arg(endpoint)), 1);
    QCOMPARE(
        logs_.count(QStringLiteral("Retrying the connection to %1 every 0.05 s").arg(endpoint)), 1);
    // The same key is sent twice, which is the difference from a refusal: there the first answer
    // is final.
    QCOMPARE(server_->receivedLines(), (QList<QByteArray> {"Vexlor k1", "Vexlor k1"}));
    QCOMPARE(rejected.size(), 0);
    QVERIFY(!logs_.join('\n').contains("did not succeed"));
}

void tst_Stars::slowChallengeStillLogsIn()
{
    // Each log-in step has its own ten seconds: a server that takes three for each is waited for.
    server_->setMisbehaviour(StarsServer::Misbehaviour::Silent);
    QSignalSpy connected(server_.get(), &StarsServer::clientConnected);
    QSignalSpy notReady(stars_->client(), &StarsClient::starsIsNotReady);
    stars_->connectToStars();
    QVERIFY(connected.wait());
    // No time-out is set here, so the client's own default is what has to be longer than three
    // seconds.
    QVERIFY(!notReady.wait(3000));
    server_->sendLine("7");
    QVERIFY(serverHasLines(1));
    QCOMPARE(server_->receivedLines(), QList<QByteArray> {"Vexlor k1"});
    QVERIFY(!notReady.wait(3000));
    server_->sendLine("System>Vexlor Ok:");
    QVERIFY(waitForState(ConnectStat::Connected));
    QVERIFY(redLogs_.isEmpty());
}

void tst_Stars::dropAfterDisconnectAndConnectIsRetried()
{
    stars_->client()->setReconnectInterval(50);
    QVERIFY(logIn());
    // The user's Disconnect ends that connection only.
    QTest::mouseClick(stars_->connectB, Qt::LeftButton);
    QVERIFY(waitForState(ConnectStat::Disconnected));
    // Counts from after the first log-in: 1 is the second log-in by hand, 2 the retry after the
    // drop.
    QSignalSpy connections(server_.get(), &StarsServer::clientConnected);
    // Six intervals without a connection show that the user's Disconnect is respected although
    // retries are switched on.
    QVERIFY(!connections.wait(300));
    QVERIFY(logIn());
    QCOMPARE(connections.size(), 1);

    // A later drop by the server is retried.
    server_->closeClients();
    QVERIFY(connections.wait());
    QVERIFY(waitForState(ConnectStat::Connected));
    QCOMPARE(connections.size(), 2);
    QCOMPARE(logs_.count(QStringLiteral("Reconnected to 127.0.0.1:%1").arg(server_->port())), 1);
}

// Supplies main() with an application object for the widgets. The include after it brings in the
// moc output, needed because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_Stars)
#include "tst_stars.moc"
