// The launcher on copies of the real programs in a folder of their own: the first run's
// configuration and key, a request that only prints, and a whole session with the local server
// and the simulated stage started for it and stopped after it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>

#include <tlhelp32.h>
#endif

namespace {

constexpr int waitMs = 30000;

#ifdef Q_OS_WIN
const QString exe = QStringLiteral(".exe");
#else
const QString exe;
#endif

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 freePort()
{
    QTcpServer taken;
    return taken.listen(QHostAddress::LocalHost) ? taken.serverPort() : 0;
}

bool answers(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(2000);
}

#ifdef Q_OS_WIN
// Closes the windows of the program file `path` as a user would: those of every thread of every
// process of that file, whichever desktop they are on.
int closeWindowsOf(const QString &path)
{
    const QString wanted = QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath());
    QList<DWORD> pids;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W process {};
    process.dwSize = sizeof process;
    for (bool more = ::Process32FirstW(snapshot, &process); more;
         more = ::Process32NextW(snapshot, &process)) {
        const HANDLE handle
            = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.th32ProcessID);
        if (!handle)
            continue;
        wchar_t name[MAX_PATH];
        DWORD size = MAX_PATH;
        if (::QueryFullProcessImageNameW(handle, 0, name, &size)
            && QString::fromWCharArray(name, int(size)).compare(wanted, Qt::CaseInsensitive) == 0)
            pids.append(process.th32ProcessID);
        ::CloseHandle(handle);
    }
    int closed = 0;
    THREADENTRY32 thread {};
    thread.dwSize = sizeof thread;
    for (bool more = ::Thread32First(snapshot, &thread); more;
         more = ::Thread32Next(snapshot, &thread)) {
        if (!pids.contains(thread.th32OwnerProcessID))
            continue;
        ::EnumThreadWindows(
            thread.th32ThreadID,
            [](HWND window, LPARAM data) -> BOOL {
                if (::IsWindowVisible(window)) {
                    ::PostMessageW(window, WM_CLOSE, 0, 0);
                    ++*reinterpret_cast<int *>(data);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&closed));
    }
    ::CloseHandle(snapshot);
    return closed;
}
#endif

} // namespace

class tst_Launcher : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void firstRunThenCheck();
    void sessionAroundTheProgram_data();
    void sessionAroundTheProgram();

private:
    [[nodiscard]] QString inFolder(const QString &name) const { return dir_->filePath(name); }
    void start(QProcess &launcher, const QStringList &arguments) const;

    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_Launcher::init()
{
    // A program folder as the zip unpacks it: the programs side by side.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    for (const char *program : {LAUNCHER_BINARY, VEXLOR_BINARY, STARSLITE_BINARY, STAGE_BINARY}) {
        const QString from = QString::fromUtf8(program);
        QVERIFY2(QFile::copy(from, inFolder(QFileInfo(from).fileName())), program);
    }
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("examples")));
    QVERIFY(QFile::copy(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"),
                        inFolder(QStringLiteral("examples/config.cfg"))));
}

void tst_Launcher::start(QProcess &launcher, const QStringList &arguments) const
{
#ifdef Q_OS_WIN
#endif
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
#ifdef Q_OS_WIN
    // A real window, which the test closes as a user would.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("windows"));
#else
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
#endif
    launcher.setProcessEnvironment(env);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    // Started from elsewhere: the launcher works in its own folder.
    launcher.setWorkingDirectory(QDir::tempPath());
    launcher.start(inFolder(QStringLiteral("vexlor-launch") + exe), arguments,
                   QIODevice::ReadWrite | QIODevice::Text);
}

// The example configuration and a fresh private key, once; the check's exit code comes back, and
// no server is started for a request that only prints.
void tst_Launcher::firstRunThenCheck()
{
    QProcess launcher;
    start(launcher, {QStringLiteral("-check")});
    QVERIFY(launcher.waitForFinished(waitMs));
    const QString output = QString::fromLocal8Bit(launcher.readAll());
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QVERIFY2(launcher.exitCode() == 0, qPrintable(output));

    QCOMPARE(readFile(inFolder(QStringLiteral("config.cfg"))),
             readFile(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg")));
    const QByteArray key = readFile(inFolder(QStringLiteral("Vexlor.key")));
    QVERIFY2(QRegularExpression(QStringLiteral("\\A[0-9a-f]{48}\\n\\z"))
                 .match(QString::fromLatin1(key))
                 .hasMatch(),
             key.constData());
    QVERIFY(!output.contains(QString::fromLatin1(key.trimmed())));
#ifdef Q_OS_UNIX
    QCOMPARE(QFile::permissions(inFolder(QStringLiteral("Vexlor.key")))
                 & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
#endif
    QVERIFY2(output.contains(QStringLiteral("first run: copied the example configuration")),
             qPrintable(output));
    QVERIFY(!QFile::exists(inFolder(QStringLiteral("starslite.log"))));

    // A second start keeps both, and a broken configuration's check says 1.
    QFile config(inFolder(QStringLiteral("config.cfg")));
    QVERIFY(config.open(QIODevice::Append));
    config.write("STARS_Port not-a-port\n");
    config.close();
    const QByteArray configured = readFile(config.fileName());
    QProcess again;
    start(again, {QStringLiteral("-check")});
    QVERIFY(again.waitForFinished(waitMs));
    QCOMPARE(again.exitCode(), 1);
    QVERIFY(!QString::fromLocal8Bit(again.readAll()).contains(QStringLiteral("first run")));
    QCOMPARE(readFile(inFolder(QStringLiteral("Vexlor.key"))), key);
    QCOMPARE(readFile(config.fileName()), configured);
}

void tst_Launcher::sessionAroundTheProgram_data()
{
    QTest::addColumn<QString>("end"); // how the session is ended
#ifdef Q_OS_WIN
    QTest::newRow("the window closed") << "close";
#else
    // As a closed terminal or a service manager ends it: the program closes as its window would.
    QTest::newRow("SIGTERM to the launcher") << "terminate";
#endif
}

// Nothing answers on the configured local port: the launcher starts starslite with the program's
// key and the stage beside it; the program logs in; when the program ends, both are stopped and
// the launcher ends with the program's exit code.
void tst_Launcher::sessionAroundTheProgram()
{
    QFETCH(QString, end);
    const quint16 port = freePort();
    QVERIFY(port != 0);
    QFile config(inFolder(QStringLiteral("config.cfg")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(readFile(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg")));
    config.write("\r\nSTARS_Port " + QByteArray::number(port) + "\r\n");
    config.close();
    QFile key(inFolder(QStringLiteral("Vexlor.key")));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write("first\nsecond\n");
    key.close();

    QProcess launcher;
    start(launcher, {});
    QVERIFY(launcher.waitForStarted());
    // A failed check leaves nothing running: the launcher passes the end on and stops the rest.
    const auto leave = qScopeGuard([this, &launcher] {
        if (launcher.state() == QProcess::NotRunning)
            return;
#ifdef Q_OS_WIN
        // Windows ends no child with its parent.
        closeWindowsOf(inFolder(QStringLiteral("Vexlor.exe")));
#else
        launcher.terminate();
#endif
        if (!launcher.waitForFinished(waitMs))
            launcher.kill();
    });
    const QString serverLog = inFolder(QStringLiteral("starslite.log"));
    // The program's key reached the server: it logged in, and so did every stage node.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(serverLog).contains("Vexlor logged in"), waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(readFile(serverLog).count("logged in"), 7, waitMs);
    QVERIFY(answers(port));

#ifdef Q_OS_WIN
    QVERIFY(end == QLatin1String("close"));
    const bool closed = QTest::qWaitFor(
        [this] { return closeWindowsOf(inFolder(QStringLiteral("Vexlor.exe"))) > 0; }, waitMs);
    QVERIFY2(closed, launcher.readAll().constData());
#else
    QVERIFY(end == QLatin1String("terminate"));
    launcher.terminate();
#endif
    QVERIFY(launcher.waitForFinished(waitMs));
    const QString output = QString::fromLocal8Bit(launcher.readAll());
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QVERIFY2(launcher.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("stopped starslite")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("stopped vexlor-stage")), qPrintable(output));
    QVERIFY(!answers(port));
}

QTEST_GUILESS_MAIN(tst_Launcher)
#include "tst_launcher.moc"
