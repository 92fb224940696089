#include "app/configstore.h"
#include "app/language.h"
#include "mapping/body.h"
#include "mapping/configcheck.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QTranslator>
#include <cstring>

namespace {

// Start-up without a window: reads the configuration as a normal start would, prints what is
// wrong with it, one finding per line, and tells by the exit code whether anything was. No
// display, controller or network is touched, so it runs anywhere.
int checkConfiguration(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    ConfigStore &store = ConfigStore::global();
    store.parseArguments(argc, argv);
    QString configFile = QStringLiteral("config.cfg");
    configFile = store.value(QStringLiteral("-c"), configFile);
    configFile = store.value(QStringLiteral("-config"), configFile);
    QStringList findings;
    if (!store.read(configFile))
        findings.append(QStringLiteral("%1: Can't open config file").arg(configFile));
    findings += ConfigCheck(store).findings();

    QTextStream out(stdout);
    for (const QString &finding : std::as_const(findings))
        out << finding << '\n';
    return findings.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Decided before any application object exists: the check must not need a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-check") == 0)
            return checkConfiguration(argc, argv);
    }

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
