#pragma once

#include <QString>
#include <QStringList>

// Takes the first item (a bare word or a double-quoted text) off `line`, stores it in `item` and
// returns what follows it. Malformed quoting is reported on the debug output and repaired.
QString takeItem(const QString &line, QString &item);

// Returns the text before the first '#' that stands outside quotes; `comment` receives the text
// after the marker when there is one and is left untouched otherwise.
QString stripComment(const QString &line, QString &comment);

// True when nothing but whitespace is left once the comment is stripped.
[[nodiscard]] bool isBlankLine(const QString &line);

// Takes `count` items off the front of `line` with takeItem; missing items are empty and whatever
// follows the last one is ignored.
[[nodiscard]] QStringList takeItems(const QString &line, int count);
