// The starslite program as a user runs it: a child process on a free port of 127.0.0.1, nodes
// logging in through real sockets with their own key files, lines relayed between them. The
// server's writing loops are also driven in this process, where a client can be made to reset at
// the exact moment the server writes to it.
#include "tools/starslite/starsserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "socketlines.h"

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

class tst_Starslite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void logIn_data();
    void logIn();
    void relayAndDownNode();
    void nameAlreadyConnected();
    void followedEvents();
    void comingAndGoing_data();
    void comingAndGoing();
    void lineBound_data();
    void lineBound();
    void broadcastWhileAClientResets();
    void relayWhileAReceiverResets();
    void refusedStart_data();
    void refusedStart();

private:
    // Starts the server on a free port and returns that port, or 0.
    quint16 startServer();
    // Starts the server and connects the sockets to it; false when any of that failed.
    bool startServerFor(std::initializer_list<QTcpSocket *> sockets);
    // Connects, reads the challenge, sends "NODE KEY" and returns the first answer line.
    QByteArray logIn(QTcpSocket &socket, const QByteArray &node, const QByteArray &key);
    // Whether the server has printed the text yet (what it printed so far is kept in output_).
    bool printed(const QString &text);
    // Logs the sockets in to the in-process server, one after the other, as the nodes given, with
    // the key every node of it has; true when the server lists them so, in this order.
    bool logInInOrder(const StarsServer &server,
                      const QList<std::pair<QTcpSocket *, QByteArray>> &clients);

    QTemporaryDir dir_;
    QString keyFolder_;
    std::unique_ptr<QProcess> server_;
    QString output_;
};

namespace {

// How long a test waits for something the server does at once: a line, a close, its start.
constexpr int waitMs = 5000;

// The next whole line from the socket, without its LF, or an empty array after a time-out or
// when the connection ends first.
QByteArray readLine(QTcpSocket &socket)
{
    return ::readLine(socket, waitMs);
}

// Ends the connection with a reset instead of an orderly close, as a peer that crashes or loses
// its network does: the server's next write to it fails.
bool reset(QTcpSocket &socket)
{
#ifdef Q_OS_UNIX
    const linger noLinger {1, 0};
    if (::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                     sizeof noLinger)
        != 0)
        return false;
    socket.abort();
    return true;
#else
    Q_UNUSED(socket);
    return false;
#endif
}

} // namespace

void tst_Starslite::initTestCase()
{
    QVERIFY(dir_.isValid());
    keyFolder_ = dir_.filePath(QStringLiteral("keys"));
    QVERIFY(QDir().mkpath(keyFolder_));
    // The server's challenge is 7: with two keys the second line is A's key, with one the only.
    writeFile(keyFolder_ + "/A.key", "a-first\na-second\n");
    writeFile(keyFolder_ + "/B.key", "b-only\n");
    // A key file beside the folder, which a node name must not reach.
    writeFile(dir_.filePath("outside.key"), "beyond-key\n");
}

void tst_Starslite::init()
{
    server_ = std::make_unique<QProcess>();
    output_.clear();
}

void tst_Starslite::cleanup()
{
    if (server_->state() != QProcess::NotRunning) {
        server_->kill();
        server_->waitForFinished();
    }
    server_.reset();
}

quint16 tst_Starslite::startServer()
{
    return startStarslite(*server_, keyFolder_, output_, waitMs);
}

bool tst_Starslite::startServerFor(std::initializer_list<QTcpSocket *> sockets)
{
    const quint16 port = startServer();
    if (port == 0)
        return false;
    for (QTcpSocket *socket : sockets)
        socket->connectToHost(QHostAddress::LocalHost, port);
    for (QTcpSocket *socket : sockets) {
        if (!socket->waitForConnected(waitMs))
            return false;
    }
    return true;
}

bool tst_Starslite::printed(const QString &text)
{
    output_ += QString::fromUtf8(server_->readAllStandardOutput());
    return output_.contains(text);
}

QByteArray tst_Starslite::logIn(QTcpSocket &socket, const QByteArray &node, const QByteArray &key)
{
    const QByteArray challenge = readLine(socket);
    if (challenge.isEmpty())
        return "no challenge";
    socket.write(node + ' ' + key + '\n');
    return readLine(socket);
}

void tst_Starslite::logIn_data()
{
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("key chosen by the challenge")
        << QByteArray("A") << QByteArray("a-second") << true;
    QTest::newRow("single key") << QByteArray("B") << QByteArray("b-only") << true;
    QTest::newRow("another line of the node's file")
        << QByteArray("A") << QByteArray("a-first") << false;
    QTest::newRow("another node's key") << QByteArray("B") << QByteArray("a-second") << false;
    QTest::newRow("node without a key file") << QByteArray("C") << QByteArray("") << false;
    QTest::newRow("node name leaving the folder")
        << QByteArray("../outside") << QByteArray("beyond-key") << false;
}

void tst_Starslite::logIn()
{
    QFETCH(QByteArray, node);
    QFETCH(QByteArray, key);
    QFETCH(bool, accepted);

    QTcpSocket socket;
    QVERIFY2(startServerFor({&socket}), qPrintable(output_));

    const QByteArray answer = logIn(socket, node, key);
    if (accepted) {
        QCOMPARE(answer, "System>" + node + " Ok:");
        QTRY_VERIFY_WITH_TIMEOUT(printed(QString::fromLatin1(node + " logged in")), waitMs);
    } else {
        QCOMPARE(answer, "System>" + node + " Er: Bad key");
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, waitMs);
        QTRY_VERIFY_WITH_TIMEOUT(printed(QString::fromLatin1(node + " rejected")), waitMs);
    }
    // The key is a secret: the server's output names the node only.
    if (!key.isEmpty())
        QVERIFY2(!output_.contains(QString::fromLatin1(key)), qPrintable(output_));
}

void tst_Starslite::relayAndDownNode()
{
    QTcpSocket a;
    QTcpSocket b;
    QVERIFY2(startServerFor({&a, &b}), qPrintable(output_));
    QCOMPARE(logIn(a, "A", "a-second"), QByteArray("System>A Ok:"));
    QCOMPARE(logIn(b, "B", "b-only"), QByteArray("System>B Ok:"));

    // Relayed unchanged to the node part of the receiver, in both directions.
    a.write("A>B.motor1 SetValue 10\n");
    QCOMPARE(readLine(b), QByteArray("A>B.motor1 SetValue 10"));
    b.write("B.motor1>A @SetValue 10 Ok:\n");
    QCOMPARE(readLine(a), QByteArray("B.motor1>A @SetValue 10 Ok:"));

    // A node that is not connected: the sender hears so, the others hear nothing.
    a.write("A>C hello there\n");
    QCOMPARE(readLine(a), QByteArray("System>A @hello there Er: C is down."));
    QVERIFY(!b.canReadLine());

    // Every received line is printed with a time stamp; the key lines only as log-ins.
    const QRegularExpression stamped(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} A>C hello there$"),
        QRegularExpression::MultilineOption);
    QTRY_VERIFY_WITH_TIMEOUT(printed(QStringLiteral("A>C hello there")), waitMs);
    QVERIFY2(stamped.match(output_).hasMatch(), qPrintable(output_));
    for (const char *line :
         {"A logged in", "B logged in", " A>B.motor1 SetValue 10", " B.motor1>A @SetValue 10 Ok:"})
        QVERIFY2(output_.contains(QLatin1String(line)), qPrintable(output_));
    for (const char *key : {"a-second", "b-only"})
        QVERIFY2(!output_.contains(QLatin1String(key)), qPrintable(output_));
}

// A second log-in under a connected node's name is refused and closed, as the real server does:
// the first connection keeps its lines, and nobody hears that it left.
void tst_Starslite::nameAlreadyConnected()
{
    QTcpSocket first;
    QTcpSocket second;
    QTcpSocket follower;
    QVERIFY2(startServerFor({&first, &second, &follower}), qPrintable(output_));
    QCOMPARE(logIn(first, "A", "a-second"), QByteArray("System>A Ok:"));
    QCOMPARE(logIn(follower, "B", "b-only"), QByteArray("System>B Ok:"));
    follower.write("B>System flgon A\n");
    QCOMPARE(readLine(follower), QByteArray("System>B @flgon Node A has been registered."));

    QCOMPARE(logIn(second, "A", "a-second"), QByteArray("System> Er: A already exists."));
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QAbstractSocket::UnconnectedState, waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(printed(QStringLiteral("A refused: that node is connected already")),
                             waitMs);

    // Lines for A still reach the first connection; the follower's next line is the answer to
    // its request, not a word of A leaving.
    follower.write("B>A hello\n");
    QCOMPARE(readLine(first), QByteArray("B>A hello"));
    follower.write("B>System flgon A\n");
    QCOMPARE(readLine(follower), QByteArray("System>B @flgon Er: Node A is already in the list."));

    // Once the first has gone, the name is free again.
    first.disconnectFromHost();
    QCOMPARE(readLine(follower), QByteArray("A>B _Disconnected"));
    QTcpSocket third;
    third.connectToHost(QHostAddress::LocalHost, follower.peerPort());
    QVERIFY(third.waitForConnected(waitMs));
    QCOMPARE(logIn(third, "A", "a-second"), QByteArray("System>A Ok:"));
    QCOMPARE(readLine(follower), QByteArray("A>B _Connected"));
}

// flgon puts a sender's events to System on the asker's list, as the sender writes itself;
// flgoff takes them off. Each is answered; a repeated one is answered with an error.
void tst_Starslite::followedEvents()
{
    QTcpSocket a;
    QTcpSocket b;
    QVERIFY2(startServerFor({&a, &b}), qPrintable(output_));
    QCOMPARE(logIn(a, "A", "a-second"), QByteArray("System>A Ok:"));
    QCOMPARE(logIn(b, "B", "b-only"), QByteArray("System>B Ok:"));

    a.write("A>System flgon B\n");
    QCOMPARE(readLine(a), QByteArray("System>A @flgon Node B has been registered."));
    a.write("A>System flgon B\n");
    QCOMPARE(readLine(a), QByteArray("System>A @flgon Er: Node B is already in the list."));
    a.write("A>System flgon B.ch1\n");
    QCOMPARE(readLine(a), QByteArray("System>A @flgon Node B.ch1 has been registered."));
    // A request to System that is neither is only printed.
    a.write("A>System GetList\n");

    // B's events reach A under A's name; a channel counts only when A named it.
    b.write("B>System _ChangedValue 12.5\nB.ch1>System _ChangedIsBusy 1\nB.ch2>System _Moved 3\n"
            "B>A marker\n");
    QCOMPARE(readLine(a), QByteArray("B>A _ChangedValue 12.5"));
    QCOMPARE(readLine(a), QByteArray("B.ch1>A _ChangedIsBusy 1"));
    QCOMPARE(readLine(a), QByteArray("B>A marker"));
    // Nobody follows A: its event reaches nobody, B included.
    a.write("A>System _ChangedValue 1\nA>B marker\n");
    QCOMPARE(readLine(b), QByteArray("A>B marker"));

    a.write("A>System flgoff B\n");
    QCOMPARE(readLine(a), QByteArray("System>A @flgoff Ok:"));
    a.write("A>System flgoff B\n");
    QCOMPARE(readLine(a), QByteArray("System>A @flgoff Er: B is not in the list."));
    b.write("B>System _ChangedValue 13\nB>A marker\n");
    QCOMPARE(readLine(a), QByteArray("B>A marker"));
    QTRY_VERIFY_WITH_TIMEOUT(printed(QStringLiteral("B>System _ChangedValue 13")), waitMs);
    QVERIFY2(output_.contains(QLatin1String(" A>System GetList")), qPrintable(output_));
}

void tst_Starslite::comingAndGoing_data()
{
    QTest::addColumn<QByteArray>("followed"); // what A asks for with flgon
    QTest::addColumn<bool>("afterLogIn"); // asked once B is logged in
    QTest::addColumn<bool>("flgoff"); // and taken off again at once
    QTest::addColumn<QList<QByteArray>>("heard"); // by A, in this order

    QTest::newRow("the node's own name")
        << QByteArray("B") << false << false
        << QList<QByteArray> {"B>A _Connected", "B>A _Disconnected"};
    QTest::newRow("asked while the node is there: its leaving only")
        << QByteArray("B") << true << false << QList<QByteArray> {"B>A _Disconnected"};
    QTest::newRow("a channel of the node hears neither")
        << QByteArray("B.ch1") << false << false << QList<QByteArray>();
    QTest::newRow("taken off with flgoff")
        << QByteArray("B") << false << true << QList<QByteArray>();
}

// A client that follows a node with flgon hears when that node logs in and when it leaves, as
// the node it followed, exactly as named.
void tst_Starslite::comingAndGoing()
{
    QFETCH(QByteArray, followed);
    QFETCH(bool, afterLogIn);
    QFETCH(bool, flgoff);
    QFETCH(QList<QByteArray>, heard);

    QTcpSocket a;
    QTcpSocket b;
    QVERIFY2(startServerFor({&a, &b}), qPrintable(output_));
    QCOMPARE(logIn(a, "A", "a-second"), QByteArray("System>A Ok:"));
    const auto follow = [&] {
        a.write("A>System flgon " + followed + '\n');
        QCOMPARE(readLine(a), "System>A @flgon Node " + followed + " has been registered.");
        if (flgoff) {
            a.write("A>System flgoff " + followed + '\n');
            QCOMPARE(readLine(a), QByteArray("System>A @flgoff Ok:"));
        }
    };
    if (!afterLogIn)
        follow();
    QCOMPARE(logIn(b, "B", "b-only"), QByteArray("System>B Ok:"));
    if (afterLogIn)
        follow();
    if (QTest::currentTestFailed())
        return;
    // Markers behind each word, so that a word that never comes shows as the marker.
    b.write("B>A logged-in\n");
    QVERIFY(b.waitForBytesWritten(waitMs));
    QList<QByteArray> lines;
    while ((lines.isEmpty() || lines.constLast() != "B>A logged-in") && lines.size() < 5)
        lines.append(readLine(a));
    b.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(printed(QStringLiteral("connection closed")), waitMs);
    a.write("A>A gone\n");
    while (lines.constLast() != "A>A gone" && lines.size() < 10)
        lines.append(readLine(a));
    lines.removeAll("B>A logged-in");
    lines.removeAll("A>A gone");
    QCOMPARE(lines, heard);
}

void tst_Starslite::lineBound_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("relayed");

    const qsizetype bound = StarsServer::maxLineLength;
    const QByteArray head = "A>B ";
    const auto line
        = [&](qsizetype size) { return head + QByteArray(size - head.size() - 1, 'x') + '\n'; };
    QTest::newRow("line at the bound is relayed") << true << line(bound) << true;
    QTest::newRow("one byte over the bound closes the sender") << true << line(bound + 1) << false;
    QTest::newRow("a megabyte with no line end closes the sender")
        << true << QByteArray(1024 * 1024, 'x') << false;
    QTest::newRow("key line over the bound closes the connection")
        << false << "A " + QByteArray(bound, 'k') + '\n'
        << false;
}

// What a peer sends never piles up in the server: a line longer than its bound ends that peer's
// connection, and the others go on being served.
void tst_Starslite::lineBound()
{
    QFETCH(bool, loggedIn);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, relayed);

    QTcpSocket a;
    QTcpSocket b;
    QVERIFY2(startServerFor({&a, &b}), qPrintable(output_));
    QCOMPARE(logIn(b, "B", "b-only"), QByteArray("System>B Ok:"));
    if (loggedIn)
        QCOMPARE(logIn(a, "A", "a-second"), QByteArray("System>A Ok:"));
    else
        QCOMPARE(readLine(a), QByteArray("7"));

    a.write(bytes);
    if (relayed) {
        QCOMPARE(readLine(b).size(), bytes.size() - 1);
        QCOMPARE(a.state(), QAbstractSocket::ConnectedState);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(a.state(), QAbstractSocket::UnconnectedState, waitMs);
    const QString closed
        = (loggedIn ? QStringLiteral("A") : QStringLiteral("a client before its log-in"))
        + QStringLiteral(": line longer than %1 bytes; connection closed")
              .arg(StarsServer::maxLineLength);
    QTRY_VERIFY_WITH_TIMEOUT(printed(closed), waitMs);
    // Nothing of it reached B, which is still served.
    b.write("B>A are you there\n");
    QCOMPARE(readLine(b), QByteArray("System>B @are you there Er: A is down."));
}

bool tst_Starslite::logInInOrder(const StarsServer &server,
                                 const QList<std::pair<QTcpSocket *, QByteArray>> &clients)
{
    QStringList nodes;
    for (const auto &[socket, node] : clients) {
        socket->connectToHost(QHostAddress::LocalHost, server.port());
        if (!socket->waitForConnected(waitMs)
            || logIn(*socket, node, "b-only") != "System>" + node + " Ok:")
            return false;
        nodes.append(QString::fromLatin1(node));
    }
    return QTest::qWaitFor([&] { return server.loggedInNodes() == nodes; }, waitMs);
}

// A client whose connection resets just before the server writes to every client: the failed
// write ends it inside the loop, and every other client still gets the line exactly once.
void tst_Starslite::broadcastWhileAClientResets()
{
    StarsServer server;
    server.setKeyFile(keyFolder_ + "/B.key");
    QVERIFY(server.listen());
    QTcpSocket x;
    QTcpSocket y;
    QTcpSocket z;
    // The one that resets comes first in the server's list.
    QVERIFY(logInInOrder(server, {{&x, "X"}, {&y, "Y"}, {&z, "Z"}}));

    QSignalSpy ended(&server, &StarsServer::clientDisconnected);
    if (!reset(x))
        QSKIP("No reset of a connection on this platform");
    server.sendLine("System>all hello");
    // The server learnt of the reset while writing, not later from the event loop.
    QCOMPARE(ended.count(), 1);
    QCOMPARE(server.loggedInNodes(), (QStringList {"Y", "Z"}));

    server.sendLine("System>all bye");
    for (QTcpSocket *other : {&y, &z}) {
        QCOMPARE(readLine(*other), QByteArray("System>all hello"));
        QCOMPARE(readLine(*other), QByteArray("System>all bye"));
    }
}

// The same while relaying a line: its receiver resets at the moment the server takes the line,
// and the sender's later lines still reach the other nodes.
void tst_Starslite::relayWhileAReceiverResets()
{
    StarsServer server;
    server.setKeyFile(keyFolder_ + "/B.key");
    // As the starslite program runs it.
    server.setBounceUnknown(true);
    server.setRecording(false);
    QVERIFY(server.listen());
    QTcpSocket first;
    QTcpSocket second;
    QTcpSocket third;
    QTcpSocket sender;
    QVERIFY(logInInOrder(server, {{&first, "B"}, {&second, "C"}, {&third, "D"}, {&sender, "A"}}));

    bool wasReset = false;
    connect(&server, &StarsServer::lineReceived, this, [&](const QByteArray &line) {
        if (line == "A>B hello" && first.state() == QAbstractSocket::ConnectedState)
            wasReset = reset(first);
    });
    QSignalSpy ended(&server, &StarsServer::clientDisconnected);
    sender.write("A>B hello\nA>C.m1 again\nA>D hello\nA>E anyone\n");

    QCOMPARE(readLine(sender), QByteArray("System>A @anyone Er: E is down."));
    if (!wasReset)
        QSKIP("No reset of a connection on this platform");
    QCOMPARE(ended.count(), 1);
    QCOMPARE(readLine(second), QByteArray("A>C.m1 again"));
    QCOMPARE(readLine(third), QByteArray("A>D hello"));
    QCOMPARE(server.loggedInNodes(), (QStringList {"C", "D", "A"}));
    // Asked not to, the server kept nothing of what it received.
    QVERIFY(server.receivedLines().isEmpty());
    QVERIFY(server.receivedBytes().isEmpty());
    QVERIFY(server.messageLines().isEmpty());
}

void tst_Starslite::refusedStart_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    QTest::newRow("port in use") << QStringList {"--port", "TAKEN"} << 1
                                 << QStringLiteral("cannot listen on 127.0.0.1:");
    QTest::newRow("port not a number")
        << QStringList {"--port", "abc"} << 2 << QStringLiteral("not a port: abc");
    QTest::newRow("port out of range")
        << QStringList {"--port", "65536"} << 2 << QStringLiteral("not a port: 65536");
    QTest::newRow("missing key folder") << QStringList {"--port", "0", "--keys", "no-such-folder"}
                                        << 2 << QStringLiteral("no such folder:");
}

void tst_Starslite::refusedStart()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost));
    args.replaceInStrings(QStringLiteral("TAKEN"), QString::number(taken.serverPort()));
    if (!args.contains(QStringLiteral("--keys")))
        args << "--keys" << keyFolder_;

    server_->setWorkingDirectory(dir_.path());
    // Text mode: a Windows program ends its printed lines with CR LF.
    server_->start(QStringLiteral(STARSLITE_BINARY), args, QIODevice::ReadWrite | QIODevice::Text);
    QVERIFY(server_->waitForFinished(waitMs));
    QCOMPARE(server_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(server_->exitCode(), exitCode);
    const QString errors = QString::fromUtf8(server_->readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

QTEST_GUILESS_MAIN(tst_Starslite)
#include "tst_starslite.moc"
