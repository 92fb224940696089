// The starslite program as a user runs it: a child process on a free port of 127.0.0.1, nodes
// logging in through real sockets with their own key files, lines relayed between them.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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
    void refusedStart_data();
    void refusedStart();

private:
    // Starts the server on a free port and returns that port, or 0.
    quint16 startServer();
    // Connects, reads the challenge, sends "NODE KEY" and returns the first answer line.
    QByteArray logIn(QTcpSocket &socket, const QByteArray &node, const QByteArray &key);
    // Whether the server has printed the text yet (what it printed so far is kept in output_).
    bool printed(const QString &text);

    QTemporaryDir dir_;
    QString keyFolder_;
    std::unique_ptr<QProcess> server_;
    QString output_;
};

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// The next whole line from the socket, without its LF, or an empty array after a time-out.
QByteArray readLine(QTcpSocket &socket)
{
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }, 10000))
        return QByteArray();
    return socket.readLine().chopped(1);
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
    server_->start(QStringLiteral(STARSLITE_BINARY), {"--port", "0", "--keys", keyFolder_});
    if (!server_->waitForStarted())
        return 0;
    // The first line names the port it took.
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    const bool ended = QTest::qWaitFor(
        [&] {
            output_ += QString::fromUtf8(server_->readAllStandardOutput());
            match = listening.match(output_);
            return match.hasMatch() || server_->state() == QProcess::NotRunning;
        },
        30000);
    return ended && match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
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

    const quint16 port = startServer();
    QVERIFY2(port != 0, qPrintable(output_));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(socket.waitForConnected(10000));

    const QByteArray answer = logIn(socket, node, key);
    if (accepted) {
        QCOMPARE(answer, "System>" + node + " Ok:");
        QTRY_VERIFY_WITH_TIMEOUT(printed(QString::fromLatin1(node + " logged in")), 10000);
    } else {
        QCOMPARE(answer, "System>" + node + " Er: Bad key");
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(printed(QString::fromLatin1(node + " rejected")), 10000);
    }
    // The key is a secret: the server's output names the node only.
    if (!key.isEmpty())
        QVERIFY2(!output_.contains(QString::fromLatin1(key)), qPrintable(output_));
}

void tst_Starslite::relayAndDownNode()
{
    const quint16 port = startServer();
    QVERIFY2(port != 0, qPrintable(output_));
    QTcpSocket a;
    QTcpSocket b;
    a.connectToHost(QHostAddress::LocalHost, port);
    b.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(a.waitForConnected(10000));
    QVERIFY(b.waitForConnected(10000));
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
    QTRY_VERIFY_WITH_TIMEOUT(printed(QStringLiteral("A>C hello there")), 10000);
    QVERIFY2(stamped.match(output_).hasMatch(), qPrintable(output_));
    for (const char *line :
         {"A logged in", "B logged in", " A>B.motor1 SetValue 10", " B.motor1>A @SetValue 10 Ok:"})
        QVERIFY2(output_.contains(QLatin1String(line)), qPrintable(output_));
    for (const char *key : {"a-second", "b-only"})
        QVERIFY2(!output_.contains(QLatin1String(key)), qPrintable(output_));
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
    server_->start(QStringLiteral(STARSLITE_BINARY), args);
    QVERIFY(server_->waitForFinished(30000));
    QCOMPARE(server_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(server_->exitCode(), exitCode);
    const QString errors = QString::fromUtf8(server_->readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

QTEST_GUILESS_MAIN(tst_Starslite)
#include "tst_starslite.moc"
