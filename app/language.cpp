/*
 * Decides the interface language by letting each stronger source overwrite the weaker one's
 * result, with the two options tested last.
 */
#include "language.h"

#include "configstore.h"
#include "settings.h"

#include <QFileInfo>

bool japaneseWanted(const ConfigStore &store, const QString &programPath)
{
    bool japanese = true;
    if (store.hasKey(QStringLiteral("lang"))) {
        japanese = !Settings::language(store.value(QStringLiteral("lang"), QString())).english;
    }

    const QString base = QFileInfo(programPath).baseName();
    if (base.size() == 7 && base.startsWith(QLatin1String("Vexlor"))) {
        if (base.at(6) == u'e')
            japanese = false;
        else if (base.at(6) == u'j')
            japanese = true;
    }

    // Exact keys are asked for, so "-J" and "-E" do not count as these options.
    return store.hasExactKey(QStringLiteral("-j"))
        || (!store.hasExactKey(QStringLiteral("-e")) && japanese);
}
