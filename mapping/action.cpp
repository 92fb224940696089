/*
 * Stores an action's flag and mirrors it in its label, if set.
 */
#include "action.h"

#include <QLabel>

void Action::setUsing(bool on)
{
    inUse = on;
    if (usingLabel)
        usingLabel->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
}
