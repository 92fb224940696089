/*
 * Keeps ids unique by first claim and words the message about a later duplicate, as text or as
 * debug output.
 */
#include "firstids.h"

#include "app/optionreader.h"
#include "mapping/mappingdebug.h"

FirstIds::FirstIds(const Words &words)
    : words_(words)
{
}

bool FirstIds::claim(const QString &id)
{
    // The set answers the lookup and the list keeps the order; both must grow together.
    if (set_.contains(id))
        return false;
    set_.insert(id);
    list_.append(id);
    return true;
}

QString FirstIds::duplicateText(const QString &id) const
{
    QString text = quoted(id);
    if (*words_.before)
        text.prepend(QLatin1String(words_.before) + u' ');
    if (*words_.after)
        text += u' ' + QLatin1String(words_.after);
    return text;
}

void FirstIds::sayDuplicate(const QString &id) const
{
    if (!lcMapping().isDebugEnabled())
        return;
    // nospace() leaves the spacing to the explicit blanks below, so empty words add none.
    QDebug out = QMessageLogger(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)
                     .debug(lcMapping())
                     .nospace();
    if (*words_.before)
        out << words_.before << ' ';
    out << id;
    if (*words_.after)
        out << ' ' << words_.after;
}
