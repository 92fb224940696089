#pragma once

#include "app/configstore.h"
#include "mapping/tablewindow.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Writes `text` as a configuration file in a temporary directory of its own and reads it into
// `store` the way start-up reads the real file.
[[nodiscard]] inline bool readConfigText(ConfigStore &store, const QString &text)
{
    const QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString fileName = dir.filePath(QStringLiteral("config.cfg"));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    file.close();
    return store.read(fileName);
}

// The texts of one row of a table window, as the user reads them from left to right.
[[nodiscard]] inline QStringList rowTexts(const TableWindow &window, int row, int columns)
{
    QStringList texts;
    for (int column = 0; column < columns; ++column)
        texts.append(window.cellText(row, column));
    return texts;
}
