#include "app/configstore.h"
#include "app/language.h"
#include "mapping/body.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

namespace {

enum class InfoRequest { None, Help, Version };

// --help, -h and --version print and exit; they are looked for before any window-system set-up,
// so that they work with no display. Every other option goes to the store as before.
InfoRequest infoRequest(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return InfoRequest::Help;
        if (std::strcmp(argv[i], "--version") == 0)
            return InfoRequest::Version;
    }
    return InfoRequest::None;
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
               "Any other option is kept like a configuration line with that key.\n"
               "\n"
               "Files, relative names taken from the program's directory\n"
               "(%2):\n"
               "  config.cfg             the configuration, or the file named with -c or -config\n"
               "  Vexlor.key             the key file (one key per line), or the file named by\n"
               "                         Key_File_Name in the configuration\n")
        .arg(program, QDir::toNativeSeparators(programDir));
}

int printInfo(InfoRequest request, int argc, char *argv[])
{
    // A core application (no window system) gives the program's directory.
    QCoreApplication core(argc, argv);
    const QString text = request == InfoRequest::Version
        ? QStringLiteral("Vexlor %1\n").arg(QStringLiteral(VEXLOR_VERSION))
        : usage(QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                QCoreApplication::applicationDirPath());
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const InfoRequest request = infoRequest(argc, argv); request != InfoRequest::None)
        return printInfo(request, argc, argv);

    // Destroyed in reverse order when main returns: the window, the translator, the application.
    QApplication app(argc, argv);
    QTranslator translator;
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    // The application has taken its own options out of argc and argv by now.
    ConfigStore &store = ConfigStore::global();
    store.parseArguments(argc, argv);
    QString configFile = QStringLiteral("config.cfg");
    configFile = store.value(QStringLiteral("-c"), configFile);
    configFile = store.value(QStringLiteral("-config"), configFile);
    store.read(configFile);

    const QString programPath = argc > 0 ? QString::fromUtf8(argv[0]) : QString();
    if (japaneseWanted(store, programPath)
        && translator.load(QStringLiteral(":Vexlor_ja_JP"),
                           QCoreApplication::applicationDirPath())) {
        QCoreApplication::installTranslator(&translator);
    }

    Body body;
    QObject::connect(&body, &Body::finishing, &app, &QApplication::closeAllWindows);
    body.show();

    return QApplication::exec();
}
