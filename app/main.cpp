#include "app/appdebug.h"
#include "app/commandline.h"
#include "app/checkarguments.h"
#include "app/configstore.h"
#include "app/language.h"
#include "app/parentconsole.h"
#include "app/signalwatcher.h"
#include "mapping/body.h"
#include "mapping/configcheck.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

enum class Request { Window, Help, Version, Check };

// --help, -h, --version and -check are looked for before any window-system set-up, so that they
// work with no display. Every option, these included, goes to the store as before.
Request request(int argc, char *argv[])
{
    Request found = Request::Window;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Request::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return Request::Version;
        if (std::strcmp(argv[i], "-check") == 0)
            found = Request::Check;
    }
    return found;
}

QString usage(const QString &program, const QString &programDir)
{
    return QStringLiteral(
               "Usage: %1 [options]\n"
               "Shows game controllers live and sends the commands assigned to their buttons and\n"
               "axes to nodes of a STARS message server.\n"
               "\n"
               "Options:\n"
               "  -c FILE, -config FILE  read the configuration from FILE instead of config.cfg\n"
               "  -e                     English user interface\n"
               "  -j                     Japanese user interface (the default)\n"
               "  -check [FILE]          check the configuration (FILE, as with -c), print what\n"
               "                         is wrong and exit\n"
               "  -h, --help             print this help and exit\n"
               "  --version              print the version and exit\n"
               "Any other option is kept like a configuration line with that key and does\n"
               "nothing; -check names it.\n"
               "\n"
               "The window needs a display (DISPLAY or WAYLAND_DISPLAY set); without one, start\n"
               "the program with QT_QPA_PLATFORM=offscreen. -check, -h and --version need none.\n"
               "\n"
               "Files, relative names taken from the program's directory\n"
               "(%2):\n"
               "  config.cfg             the configuration, or the file named with -c or -config\n"
               "  Vexlor.key             the key file (one key per line), or the file named by\n"
               "                         Key_File_Name in the configuration\n")
        .arg(program, QDir::toNativeSeparators(programDir));
}

int printInfo(Request request, int argc, char *argv[])
{
    // A core application (no window system) gives the program's directory.
    QCoreApplication core(argc, argv);
    const QString text = request == Request::Version
        ? QStringLiteral("Vexlor %1\n").arg(QStringLiteral(VEXLOR_VERSION))
        : usage(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                QCoreApplication::applicationDirPath());
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Whether the window system can be reached as far as the environment tells: without a display
// and without a platform named, the application object would end the program with an abort.
bool displayNamed(int argc, char *argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return true;
#endif
}

// The full path a configuration name stands for, relative names taken from the program's
// directory: where a file that could not be opened was looked for.
QString triedPath(const QString &configFile)
{
    return QDir::toNativeSeparators(QFileInfo(configFile).absoluteFilePath());
}

// While the application object opens the window system, Qt's own words on it are held back: a
// display that cannot be opened would end the program in Qt's abort, and ends it instead with
// one line naming that display and exit status 1. Held words are passed on once it is open.
QtMessageHandler handlerBeforeOpening = nullptr;
// Category names are the categories' own static texts.
QList<std::tuple<QtMsgType, const char *, QString>> heldWords;

QString displayNotOpened(const QString &reason)
{
    const QString x11 = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString display = !x11.isEmpty() ? QStringLiteral("the display \"%1\" (DISPLAY)").arg(x11)
        : !wayland.isEmpty()
        ? QStringLiteral("the Wayland display \"%1\" (WAYLAND_DISPLAY)").arg(wayland)
        : QStringLiteral("the window system");
    return QStringLiteral("Vexlor: %1 could not be opened (%2): name one that is there, or start "
                          "the program with QT_QPA_PLATFORM=offscreen\n")
        .arg(display, reason);
}

void whileOpening(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        // The first word of the platform plugin says why; Qt's last one only that it gave up.
        const QString reason = heldWords.isEmpty() ? message : std::get<2>(heldWords.first());
        const QByteArray line = displayNotOpened(reason).toLocal8Bit();
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0) {
        heldWords.append({type, context.category, message});
        return;
    }
    handlerBeforeOpening(type, context, message);
}

void holdWindowSystemWords()
{
    handlerBeforeOpening = qInstallMessageHandler(whileOpening);
}

void releaseWindowSystemWords()
{
    qInstallMessageHandler(handlerBeforeOpening);
    for (const auto &[type, category, message] : std::as_const(heldWords)) {
        const QMessageLogContext context(nullptr, 0, nullptr, category);
        handlerBeforeOpening(type, context, message);
    }
    heldWords.clear();
}

// Fills the store from the command line and the configuration file (-config wins over -c, and
// either over `named`), with relative names taken from the program's directory. Returns the
// file's name and whether it was read.
std::pair<QString, bool> readConfiguration(ConfigStore &store, int argc, char *argv[],
                                           const QString &named = QString())
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    store.parseArguments(argc, argv);
    QString configFile = named.isEmpty() ? QStringLiteral("config.cfg") : named;
    configFile = store.value(QStringLiteral("-c"), configFile);
    configFile = store.value(QStringLiteral("-config"), configFile);
    const bool read = store.read(configFile);
    // The reading's own line names the file as given; a name typed in another folder needs the
    // place it was looked for.
    if (!read) {
        qCDebug(lcApp).nospace().noquote()
            << "The full path tried : \"" << triedPath(configFile)
            << "\" (relative names are taken from the program's directory)";
    }
    return {configFile, read};
}

// Start-up without a window: reads the configuration as a normal start would, prints what is
// wrong with it, one finding per line, and tells by the exit code whether anything was. No
// display, controller or network is touched, so it runs anywhere.
int checkConfiguration(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const CheckArguments words(QCoreApplication::arguments().mid(1));
    ConfigStore &store = ConfigStore::global();
    const auto [configFile, read] = readConfiguration(store, argc, argv, words.file());
    QStringList findings = words.findings();
    if (!read) {
        findings.append(QStringLiteral("%1: Can't open config file").arg(configFile));
        findings.append(QStringLiteral("%1: the full path tried is %2 (relative names are taken "
                                       "from the program's directory)")
                            .arg(configFile, triedPath(configFile)));
    }
    findings += ConfigCheck(store).findings();

    QTextStream out(stdout);
    for (const QString &finding : std::as_const(findings))
        out << finding << '\n';
    // A script sees that the check ran, and on what.
    if (findings.isEmpty())
        out << configFile << ": no problems (" << ConfigCheck::contents(store) << ")\n";
    return findings.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argcGiven, char *argvGiven[])
{
    // From here on the arguments are UTF-8 on every system.
    CommandLine commandLine(argcGiven, argvGiven);
    int &argc = commandLine.argc();
    char **argv = commandLine.argv();
    printProgramDiagnosticsBare();
    switch (const Request r = request(argc, argv)) {
    case Request::Help:
    case Request::Version:
        ParentConsole::attach();
        return printInfo(r, argc, argv);
    case Request::Check:
        ParentConsole::attach();
        return checkConfiguration(argc, argv);
    case Request::Window:
        break;
    }
    if (!displayNamed(argc, argv)) {
        std::fputs("Vexlor: no display to open the window on: set DISPLAY or WAYLAND_DISPLAY, or "
                   "start it with QT_QPA_PLATFORM=offscreen\n",
                   stderr);
        return 1;
    }

    // Destroyed in reverse order when main returns: the window, the translator, the application.
    holdWindowSystemWords();
    QApplication app(argc, argv);
    releaseWindowSystemWords();
    // From the start: a signal that arrives while the window is being built still closes it.
    SignalWatcher signalWatcher;
    QTranslator translator;

    // The application has taken its own options out of argc and argv by now. A missing file
    // leaves the program running on defaults.
    ConfigStore &store = ConfigStore::global();
    readConfiguration(store, argc, argv);

    const QString programPath = argc > 0 ? QString::fromUtf8(argv[0]) : QString();
    if (japaneseWanted(store, programPath)
        && translator.load(QStringLiteral(":Vexlor_ja_JP"),
                           QCoreApplication::applicationDirPath())) {
        QCoreApplication::installTranslator(&translator);
    }

    Body body;
    QObject::connect(&body, &Body::finishing, &app, &QApplication::closeAllWindows);
    // A termination, interrupt or hang-up closes the window as the user would: stops first.
    QObject::connect(&signalWatcher, &SignalWatcher::received, &body, &QWidget::close);
    QObject::connect(&signalWatcher, &SignalWatcher::log, &body, &Body::log);
    signalWatcher.reportFailure();
    body.show();

    return QApplication::exec();
}
