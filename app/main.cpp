#include "app/configstore.h"
#include "app/language.h"
#include "mapping/body.h"

#include <QApplication>
#include <QDir>
#include <QTranslator>

int main(int argc, char *argv[])
{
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
