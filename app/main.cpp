#include "app/appdebug.h"
#include "app/commandline.h"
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
               "  -check                 check the configuration, print what is wrong and exit\n"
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

// Fills the store from the command line and the configuration file (-config wins over -c), with
// relative names taken from the program's directory. Returns the file's name and whether it was
// read.
std::pair<QString, bool> readConfiguration(ConfigStore &store, int argc, char *argv[])
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    store.parseArguments(argc, argv);
    QString configFile = QStringLiteral("config.cfg");
    configFile = store.value(QStringLiteral("-c"), configFile);
    configFile = store.value(QStringLiteral("-config"), configFile);
    const bool read = store.read(configFile);
    return {configFile, read};
}

// Start-up without a window: reads the configuration as a normal start would, prints what is
// wrong with it, one finding per line, and tells by the exit code whether anything was. No
// display, controller or network is touched, so it runs anywhere.
int checkConfiguration(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ConfigStore &store = ConfigStore::global();
    const auto [configFile, read] = readConfiguration(store, argc, argv);
    QStringList findings;
    if (!read)
        findings.append(QStringLiteral("%1: Can't open config file").arg(configFile));
    findings += ConfigCheck(store).findings();

    QTextStream out(stdout);
    for (const QString &finding : std::as_const(findings))
        out << finding << '\n';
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
    QApplication app(argc, argv);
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
