/*
 * Records a set's status and label; its members stay as they are.
 */
#include "actionset.h"

#include <QLabel>

void ActionSet::setStatus(bool on)
{
    status = on;
    if (statusLabel)
        statusLabel->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
}
