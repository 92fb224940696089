/*
 * Cuts single lines into items and comments, leaving the item rules to a fresh ItemWalker per
 * call.
 */
#include "lineitems.h"

#include "itemwalker.h"

QString takeItem(const QString &line, QString &item)
{
    // The walker views `line`, so `item` must be a different string.
    ItemWalker walker(line);
    item = walker.next();
    return walker.rest().toString();
}

QString stripComment(const QString &line, QString &comment)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'"' || c == u'\'') {
            // Both quote characters flip one flag, so either closes what the other opened: `"a' #
            // b` has a comment.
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
    ItemWalker walker(line);
    for (int i = 0; i < count; ++i)
        items.append(walker.next());
    return items;
}
