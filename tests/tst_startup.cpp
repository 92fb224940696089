// Start-up of the real program: which configuration file it reads, from where.
//
// Every wait ends as soon as its outcome is known, so that a broken program fails in seconds: the
// configurations point the program at a server of the test, and a connection to it says that the
// program has read its configuration and built its window (it logs in right after that).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void configurationFile_data();
    void configurationFile();
    void missingFileSaysThePathTried();
    void quitRequestEndsTheProgram();
    void printAndExit_data();
    void printAndExit();
    void checkOption_data();
    void checkOption();
    void unicodeConfigName();
    void windowWithoutDisplay_data();
    void windowWithoutDisplay();
    void platformOptionNeedsNoDisplay();
    void noConfigurationLogsInToTheDefaultServer();

private:
    // Starts the program from the work directory with no display of any kind.
    void startWithoutDisplay(QProcess &process, const QStringList &args) const;
    // Whether the process has ended or has connected to windowUp_ (so built its window).
    bool endedOrWindowUp(const QProcess &process);
    // A configuration that names a missing file, so that reading it leaves a recognisable line,
    // and this test's server, so that the start-up after the reading shows.
    [[nodiscard]] QByteArray marking(const QString &marker) const;

    QTemporaryDir programDir_;
    QTemporaryDir workDir_;
    QTcpServer windowUp_;
    bool windowWasUp_ = false;
};

namespace {

// Read in text mode: a Windows program ends its printed lines with CR LF.
constexpr QIODevice::OpenMode textMode = QIODevice::ReadWrite | QIODevice::Text;

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// How long a test waits for what the program does at once (reading its configuration, printing,
// building its window, ending on a request). A healthy start takes well under a second.
constexpr int waitMs = 5000;

QString openFailure(const QString &name)
{
    return QStringLiteral("Can't open config file : \"%1\"").arg(name);
}

// Offscreen, and the debug output on standard error even where a windowed program would send it
// elsewhere (the debugger channel on Windows).
QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    // Each line as the program writes it, with no prefix of the caller's choosing.
    env.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    return env;
}

} // namespace

void tst_Startup::initTestCase()
{
    QVERIFY(programDir_.isValid());
    QVERIFY(workDir_.isValid());
    QVERIFY(windowUp_.listen(QHostAddress::LocalHost));
    for (const char *name : {"Vexlor", "Vexlore", "Vexlorj", "Vexlorx"})
        QVERIFY(
            QFile::copy(QStringLiteral(VEXLOR_BINARY), programDir_.filePath(QLatin1String(name))));

    writeFile(programDir_.filePath("config.cfg"), marking("marker-program-dir.cfg"));
    writeFile(programDir_.filePath("other.cfg"), marking("marker-other.cfg"));
    writeFile(programDir_.filePath("second.cfg"), marking("marker-second.cfg"));
    // Files of the same names in the directory the program is started from must not be read.
    writeFile(workDir_.filePath("config.cfg"), marking("marker-work-dir.cfg"));
    writeFile(workDir_.filePath("other.cfg"), marking("marker-work-dir.cfg"));

    // One ordinary start first: a program that cannot start, read its configuration and build
    // its window fails here, once, instead of once per case below. The first start of a fresh
    // copy may take longer.
    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    process.start(programDir_.filePath(QStringLiteral("Vexlor")), {}, textMode);
    QVERIFY(process.waitForStarted());
    const bool decided = QTest::qWaitFor([&] { return endedOrWindowUp(process); }, 2 * waitMs);
    process.kill();
    process.waitForFinished();
    QVERIFY2(decided && windowWasUp_, process.readAllStandardError().constData());
}

void tst_Startup::init()
{
    windowWasUp_ = false;
    while (QTcpSocket *earlier = windowUp_.nextPendingConnection())
        delete earlier;
}

QByteArray tst_Startup::marking(const QString &marker) const
{
    return "STARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(windowUp_.serverPort())
        + "\nINCLUDE " + marker.toUtf8() + "\n";
}

bool tst_Startup::endedOrWindowUp(const QProcess &process)
{
    windowWasUp_ = windowWasUp_ || windowUp_.hasPendingConnections();
    return windowWasUp_ || process.state() == QProcess::NotRunning;
}

void tst_Startup::configurationFile_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("default file in the program's directory")
        << "Vexlor" << QStringList {} << QStringList {openFailure("marker-program-dir.cfg")};
    QTest::newRow("-c relative to the program's directory")
        << "Vexlor" << QStringList {"-c", "other.cfg"}
        << QStringList {openFailure("marker-other.cfg")};
    QTest::newRow("-C in upper case") << "Vexlor" << QStringList {"-C", "other.cfg"}
                                      << QStringList {openFailure("marker-other.cfg")};
    QTest::newRow("-config wins over -c")
        << "Vexlor" << QStringList {"-config", "second.cfg", "-c", "other.cfg"}
        << QStringList {openFailure("marker-second.cfg")};
    QTest::newRow("two names after -c: the first is read")
        << "Vexlor" << QStringList {"-c", "second.cfg", "other.cfg"}
        << QStringList {openFailure("marker-second.cfg")};
    QTest::newRow("-c without a name runs on defaults")
        << "Vexlor" << QStringList {"-c"} << QStringList {openFailure("")};
    QTest::newRow("missing file runs on defaults") << "Vexlor" << QStringList {"-c", "missing.cfg"}
                                                   << QStringList {openFailure("missing.cfg")};
    // The application takes its own options out first; were "-style" left in, "-c" would be
    // followed by an option and name no file.
    QTest::newRow("style option taken out before -c is read")
        << "Vexlor" << QStringList {"-c", "-style", "fusion", "second.cfg"}
        << QStringList {openFailure("marker-second.cfg")};
    QTest::newRow("-H is an ordinary option, not help")
        << "Vexlor" << QStringList {"-H"} << QStringList {openFailure("marker-program-dir.cfg")};
    QTest::newRow("--helper is an ordinary option")
        << "Vexlor" << QStringList {"--helper"}
        << QStringList {openFailure("marker-program-dir.cfg")};
    QTest::newRow("English name") << "Vexlore" << QStringList {}
                                  << QStringList {openFailure("marker-program-dir.cfg")};
    QTest::newRow("Japanese name")
        << "Vexlorj" << QStringList {"-e"} << QStringList {openFailure("marker-program-dir.cfg")};
    QTest::newRow("other name") << "Vexlorx" << QStringList {"-c", "other.cfg"}
                                << QStringList {openFailure("marker-other.cfg")};
}

void tst_Startup::configurationFile()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);

    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    process.setWorkingDirectory(workDir_.path());
    process.start(programDir_.filePath(program), args, textMode);
    QVERIFY(process.waitForStarted());

    QString output;
    const auto seen = [&] {
        output += QString::fromUtf8(process.readAllStandardError());
        for (const QString &line : expected) {
            if (!output.contains(line))
                return false;
        }
        return true;
    };
    // The lines come while the configuration is read, before the window is built; by then they
    // are in the pipe, a moment from being read.
    const bool found = QTest::qWaitFor([&] { return seen() || endedOrWindowUp(process); }, waitMs)
        && (seen() || QTest::qWaitFor(seen, 1000));
    // The program keeps running on whatever it read.
    const bool running = process.state() == QProcess::Running;
    process.kill();
    process.waitForFinished();
    output += QString::fromUtf8(process.readAllStandardError());

    QVERIFY2(found, qPrintable(output));
    QVERIFY(running);
    // The reading's own lines, one for each file it could not open. The window, once built,
    // names an unreadable INCLUDE again as a finding ("config.cfg:3: Can't open ..."): whether
    // the start got that far before the kill must not change what is compared.
    QStringList failures;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(QLatin1String("Can't open config file")))
            failures.append(line);
    }
    QCOMPARE(failures, expected);
}

// Started from another folder, a relative -c name is taken from the program's directory: the
// reading's line is followed by the full path that was tried.
void tst_Startup::missingFileSaysThePathTried()
{
    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    process.setWorkingDirectory(workDir_.path());
    process.start(programDir_.filePath(QStringLiteral("Vexlor")),
                  {QStringLiteral("-c"), QStringLiteral("bad2.cfg")}, textMode);
    QVERIFY(process.waitForStarted());
    const QString expected = QStringLiteral("%1\nThe full path tried : \"%2\" (relative names are "
                                            "taken from the program's directory)\n")
                                 .arg(openFailure(QStringLiteral("bad2.cfg")),
                                      QDir::toNativeSeparators(programDir_.filePath("bad2.cfg")));
    QString output;
    const bool found = QTest::qWaitFor(
        [&] {
            output += QString::fromUtf8(process.readAllStandardError());
            return output.contains(expected) || process.state() == QProcess::NotRunning;
        },
        waitMs);
    process.kill();
    process.waitForFinished();
    QVERIFY2(found && output.contains(expected), qPrintable(output));
}

// SDL turns a termination request into its quit event; the program then closes its windows and
// leaves its event loop like a user closing the main window, with exit code 0.
void tst_Startup::quitRequestEndsTheProgram()
{
#ifdef Q_OS_WIN
    QSKIP("No termination request to send on this platform");
#else
    // The program tries to log in only once its window is built (and SDL is running): a
    // connection to this server says it is ready for the request.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    writeFile(programDir_.filePath("quit.cfg"),
              "STARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(server.serverPort())
                  + "\n");

    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    process.setWorkingDirectory(workDir_.path());
    process.start(programDir_.filePath(QStringLiteral("Vexlor")), {"-c", "quit.cfg"}, textMode);
    QVERIFY(process.waitForStarted());
    QVERIFY(server.waitForNewConnection(waitMs));
    QCOMPARE(process.state(), QProcess::Running);

    process.terminate();
    QVERIFY(process.waitForFinished(waitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
#endif
}

// With no configuration file the program still logs in, to the default server localhost:6057.
void tst_Startup::noConfigurationLogsInToTheDefaultServer()
{
    // "localhost" may lead to either loopback address; the program tries both.
    QTcpServer ipv4;
    if (!ipv4.listen(QHostAddress::LocalHost, 6057))
        QSKIP(qPrintable(QStringLiteral("127.0.0.1:6057 is not free: ") + ipv4.errorString()));
    QTcpServer ipv6;
    if (!ipv6.listen(QHostAddress::LocalHostIPv6, 6057)
        && ipv6.serverError() == QAbstractSocket::AddressInUseError) {
        QSKIP("[::1]:6057 is not free");
    }

    QTemporaryDir bareDir;
    QVERIFY(bareDir.isValid());
    const QString program = bareDir.filePath(QStringLiteral("Vexlor"));
    QVERIFY(QFile::copy(QStringLiteral(VEXLOR_BINARY), program));

    QProcess process;
    process.setProcessEnvironment(childEnvironment());
    process.setWorkingDirectory(workDir_.path());
    process.start(program, {}, textMode);
    QVERIFY(process.waitForStarted());
    const auto connected
        = [&] { return ipv4.hasPendingConnections() || ipv6.hasPendingConnections(); };
    const bool connectedInTime
        = QTest::qWaitFor([&] { return connected() || process.state() == QProcess::NotRunning; },
                          waitMs)
        && connected();
    // It did look for its configuration file, next to itself, and found none; the line was
    // written before the connection, so it is at most a moment from being read.
    QString output;
    const auto lookedForConfig = [&] {
        output += QString::fromUtf8(process.readAllStandardError());
        return output.contains(openFailure(QStringLiteral("config.cfg")));
    };
    const bool looked = lookedForConfig() || QTest::qWaitFor(lookedForConfig, 1000);
    process.kill();
    process.waitForFinished();

    QVERIFY2(connectedInTime, qPrintable(output));
    QVERIFY2(looked, qPrintable(output));
}

void tst_Startup::printAndExit_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("alsoPrinted");

    const QString version = QStringLiteral("Vexlor " VEXLOR_VERSION);
    const QString usage = QStringLiteral("Usage: Vexlor [options]");
    // Where the configuration is looked for: the program's directory, wherever it was started.
    const QString programDir = QDir::toNativeSeparators(programDir_.path());
    QTest::newRow("--help") << QStringList {"--help"} << usage << programDir;
    QTest::newRow("--help says what the window needs")
        << QStringList {"--help"} << usage << QStringLiteral("QT_QPA_PLATFORM=offscreen");
    QTest::newRow("-h") << QStringList {"-h"} << usage << QStringLiteral("-config FILE");
    QTest::newRow("-h after other options")
        << QStringList {"-e", "-c", "other.cfg", "-h"} << usage << QStringLiteral("-check");
    QTest::newRow("--version") << QStringList {"--version"} << version << QString();
    QTest::newRow("--version with a configuration")
        << QStringList {"-c", "other.cfg", "--version"} << version << QString();
}

// With no display at all: the program must not reach the window system to print these.
void tst_Startup::printAndExit()
{
    QFETCH(QStringList, args);
    QFETCH(QString, firstLine);
    QFETCH(QString, alsoPrinted);

    QProcess process;
    startWithoutDisplay(process, args);
    QVERIFY(process.waitForFinished(waitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(process.exitCode() == 0, qPrintable(errors));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QCOMPARE(output.section(u'\n', 0, 0), firstLine);
    QVERIFY2(output.contains(alsoPrinted), qPrintable(output));
    // Nothing of the ordinary start-up ran: no configuration was read.
    QVERIFY2(!errors.contains(QLatin1String("config file")), qPrintable(errors));
}

void tst_Startup::checkOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("exitCode");

    QFile example(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    const QByteArray exampleText = example.readAll();
    const QByteArray broken = "ASIGN x\nSET S Ac1\n";
    const QStringList brokenFindings {
        "check.cfg:1: unknown key \"ASIGN\" (did you mean \"ASSIGN\"?)",
        "check.cfg:2: action \"Ac1\" does not exist",
        "check.cfg:2: no DEFAULT_SET: every set starts off, and so does every action in a set"};

    // A clean file says so in one line, with what it holds.
    const QStringList clean {"re:check\\.cfg: no problems \\(\\d+ actions, .*\\)"};
    QTest::newRow("example configuration is clean")
        << QStringList {"-check", "-c", "check.cfg"} << exampleText << clean << 0;
    QTest::newRow("a clean file's contents counted")
        << QStringList {"-check", "check.cfg"}
        << QByteArray("ACTION A1 \"One\" Stage1 Go\nACTION A2 \"Two\" Stage1 Stop\n"
                      "SET S A1\nSET S A2\nSET T A1\nDEFAULT_SET S\n"
                      "CONTROLLER C1 \"*\" \"*\"\nBUTTON B_A \"a\" \"A\"\n")
        << QStringList {"check.cfg: no problems (2 actions, 2 sets, 1 controller, 1 button)"} << 0;
    QTest::newRow("mistakes, one per line")
        << QStringList {"-check", "-c", "check.cfg"} << broken << brokenFindings << 1;
    QTest::newRow("-check after the file name")
        << QStringList {"-c", "check.cfg", "-check"} << broken << brokenFindings << 1;
    QTest::newRow("default file in the program's directory")
        << QStringList {"-check"} << QByteArray()
        << QStringList {"config.cfg:3: Can't open config file : \"marker-program-dir.cfg\""} << 1;
    QTest::newRow("unknown option")
        << QStringList {"-check", "--verbose", "-c", "check.cfg"} << exampleText
        << QStringList {"command line: unknown option \"--verbose\""} << 1;
    QTest::newRow("window-system option")
        << QStringList {"-check", "-style", "fusion", "-c", "check.cfg"} << exampleText << clean
        << 0;
    QTest::newRow("settings out of range or empty")
        << QStringList {"-check", "-c", "check.cfg"}
        << QByteArray("STARS_Reconnect -5\nlang Fraench\nKey_File_Name\n")
        << QStringList {"check.cfg:1: STARS_Reconnect \"-5\" is not a whole number of seconds "
                        "from 0 to 86400; reconnecting stays off",
                        "check.cfg:2: lang \"Fraench\" is neither English nor Japanese; it "
                        "selects Japanese",
                        "check.cfg:3: Key_File_Name has no value"}
        << 1;
    const QString tried = QDir::toNativeSeparators(programDir_.filePath("missing.cfg"));
    QTest::newRow("missing file, the full path tried")
        << QStringList {"-check", "-c", "missing.cfg"} << QByteArray()
        << QStringList {"missing.cfg: Can't open config file",
                        "missing.cfg: the full path tried is " + tried
                            + " (relative names are taken from the program's directory)"}
        << 1;
    QTest::newRow("file named after -check")
        << QStringList {"-check", "check.cfg"} << broken << brokenFindings << 1;
    QTest::newRow("clean file named after -check")
        << QStringList {"-check", "check.cfg"} << exampleText << clean << 0;
    QTest::newRow("-c wins over the file after -check")
        << QStringList {"-check", "missing.cfg", "-c", "check.cfg"} << exampleText
        << QStringList {"command line: \"missing.cfg\" is read by no option and is ignored"} << 1;
    QTest::newRow("word after a flag, with a did-you-mean")
        << QStringList {"-check", "-e", "check.cfg"} << exampleText
        << QStringList {"command line: \"check.cfg\" is read by no option and is ignored (did "
                        "you mean \"-c check.cfg\"?)",
                        "config.cfg:3: Can't open config file : \"marker-program-dir.cfg\""}
        << 1;
    QTest::newRow("word before every option")
        << QStringList {"check.cfg", "-check"} << exampleText
        << QStringList {"command line: \"check.cfg\" is read by no option and is ignored (did "
                        "you mean \"-c check.cfg\"?)",
                        "config.cfg:3: Can't open config file : \"marker-program-dir.cfg\""}
        << 1;
    QTest::newRow("second name after -c")
        << QStringList {"-check", "-c", "check.cfg", "other.cfg"} << exampleText
        << QStringList {"command line: \"other.cfg\" is read by no option and is ignored"} << 1;
    QTest::newRow("words of an option that takes them")
        << QStringList {"-check", "check.cfg", "-style", "fusion"} << exampleText << clean << 0;
}

// The check reads the configuration and ends: no display is needed, no window opens and nothing
// connects to the server the configuration names.
void tst_Startup::checkOption()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, config);
    QFETCH(QStringList, expected);
    QFETCH(int, exitCode);

    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    writeFile(programDir_.filePath("check.cfg"),
              config + "\nSTARS_Server 127.0.0.1\nSTARS_Port "
                  + QByteArray::number(server.serverPort()) + "\n");

    QProcess process;
    startWithoutDisplay(process, args);
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForFinished(waitMs));

    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(errors));
    const QStringList printed
        = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // "re:" marks a line that must match a pattern as a whole.
    QCOMPARE(printed.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QString &want = expected.at(i);
        if (want.startsWith(QLatin1String("re:"))) {
            const QRegularExpression pattern(QRegularExpression::anchoredPattern(want.mid(3)));
            QVERIFY2(pattern.match(printed.at(i)).hasMatch(), qPrintable(printed.at(i)));
        } else {
            QCOMPARE(printed.at(i), want);
        }
    }
    QVERIFY(!server.waitForNewConnection(0));
}

void tst_Startup::windowWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    // Variables set on top of the caller's environment less its display and platform; with
    // `cleared` the child gets nothing but these.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("cleared");
    // What the line says besides what is needed.
    QTest::addColumn<QString>("named");

    QTest::newRow("cleared environment") << QStringList {} << QStringList {} << true << QString();
    QTest::newRow("cleared environment, with options")
        << QStringList {"-e", "-c", "other.cfg", "-Colour", "red"} << QStringList {} << true
        << QString();
    QTest::newRow("no display") << QStringList {} << QStringList {} << false << QString();
    QTest::newRow("empty display and platform")
        << QStringList {} << QStringList {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}
        << false << QString();
    // A display number no X server on this machine listens on.
    int number = 93;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    const QString missing = QStringLiteral(":%1").arg(number);
    QTest::newRow("display that is not there")
        << QStringList {} << QStringList {"DISPLAY=" + missing} << false
        << QStringLiteral("the display \"%1\" (DISPLAY) could not be opened").arg(missing);
    QTest::newRow("display that is not there, with options")
        << QStringList {"-c", "other.cfg"} << QStringList {"DISPLAY=" + missing} << true
        << QStringLiteral("the display \"%1\" (DISPLAY) could not be opened").arg(missing);
}

// A window asked for where no display is named, or where the one named is not there: one line on
// what is needed, exit status 1, no abort.
void tst_Startup::windowWithoutDisplay()
{
#ifdef Q_OS_WIN
    QSKIP("Windows always has a desktop to open the window on");
#endif
    QFETCH(QStringList, args);
    QFETCH(QStringList, variables);
    QFETCH(bool, cleared);
    QFETCH(QString, named);

    QProcessEnvironment env;
    if (!cleared) {
        env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
    }
    for (const QString &variable : std::as_const(variables))
        env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir_.path());
    process.start(programDir_.filePath(QStringLiteral("Vexlor")), args, textMode);
    QVERIFY(process.waitForFinished(waitMs));

    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 1, qPrintable(errors));
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.endsWith(u'\n'), qPrintable(errors));
    QVERIFY2(errors.contains(QLatin1String("DISPLAY")), qPrintable(errors));
    QVERIFY2(errors.contains(QLatin1String("QT_QPA_PLATFORM=offscreen")), qPrintable(errors));
    QVERIFY2(errors.contains(named), qPrintable(errors));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QVERIFY(!windowUp_.waitForNewConnection(0));
}

// The application's own -platform option names a window system as QT_QPA_PLATFORM does.
void tst_Startup::platformOptionNeedsNoDisplay()
{
    QProcess process;
    startWithoutDisplay(process, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QVERIFY(process.waitForStarted());
    const bool decided = QTest::qWaitFor([&] { return endedOrWindowUp(process); }, 2 * waitMs);
    process.kill();
    process.waitForFinished();
    QVERIFY2(decided && windowWasUp_, process.readAllStandardError().constData());
}

void tst_Startup::startWithoutDisplay(QProcess &process, const QStringList &args) const
{
    QProcessEnvironment env = childEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir_.path());
    process.start(programDir_.filePath(QStringLiteral("Vexlor")), args, textMode);
}

// A configuration named with characters outside the system's code page reaches the program
// intact (on Windows it reads the wide command line), and its findings name it.
void tst_Startup::unicodeConfigName()
{
    const QString name = QStringLiteral("設定.cfg");
    writeFile(programDir_.filePath(name), "ASIGN x\n");
    QProcess process;
    startWithoutDisplay(process, {QStringLiteral("-check"), QStringLiteral("-c"), name});
    QVERIFY(process.waitForFinished(waitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QStringList printed
        = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(printed.value(0),
             name
                 + QStringLiteral(":1: unknown key \"ASIGN\" (did you mean "
                                  "\"ASSIGN\"?)"));
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
