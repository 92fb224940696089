/*
 * Tests a name and an info string against an entry's two patterns; both must match, and an empty
 * pattern matches only an empty string.
 */
#include "controllerentry.h"

#include <QRegularExpression>

bool ControllerEntry::matches(const QString &name, const QString &info) const
{
    const QRegularExpression nameRe(QRegularExpression::wildcardToRegularExpression(namePattern));
    const QRegularExpression infoRe(QRegularExpression::wildcardToRegularExpression(infoPattern));
    const bool nameMatches = nameRe.match(name).hasMatch();
    const bool infoMatches = infoRe.match(info).hasMatch();
    return nameMatches && infoMatches;
}
