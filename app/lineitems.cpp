#include "lineitems.h"

#include <QDebug>

namespace {

// Only these six separate items; a no-break space or an ideographic space belongs to an item.
bool isItemSpace(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

} // namespace

QString takeItem(const QString &line, QString &item)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isItemSpace(line.at(i)))
        ++i;
    if (i == n) {
        item.clear();
        return QString();
    }

    if (line.at(i) == u'"') {
        const qsizetype j = line.indexOf(u'"', i + 1);
        if (j >= 0) {
            item = line.mid(i + 1, j - i - 1);
            return line.mid(j + 1);
        }
        qDebug() << QStringLiteral(
                        "In a line [%1] item is started from quote but not ended by quote")
                        .arg(line);
        item = line.mid(i + 1);
        return QString();
    }

    qsizetype k = i + 1;
    while (k < n && !isItemSpace(line.at(k)))
        ++k;
    item = line.mid(i, k - i);
    if (item.endsWith(u'"')) {
        qDebug() << QStringLiteral(
                        "In a line [%1] item is started from not quote but ended by quote")
                        .arg(line);
    }
    return k < n ? line.mid(k) : QString();
}

QString stripComment(const QString &line, QString &comment)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"' || c == u'\'') {
            quoted = !quoted;
        } else if (c == u'#' && !quoted) {
            comment = line.mid(i + 1);
            return line.left(i);
        }
    }
    return line;
}

bool isBlankLine(const QString &line)
{
    QString comment;
    return stripComment(line, comment).simplified().isEmpty();
}

QStringList takeItems(const QString &line, int count)
{
    QStringList items;
    items.reserve(count);
    QString rest = line;
    for (int i = 0; i < count; ++i) {
        QString item;
        rest = takeItem(rest, item);
        items.append(item);
    }
    return items;
}
