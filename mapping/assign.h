#pragma once

#include "condition.h"

#include <QList>
#include <QString>

struct Action;
class QLabel;

// One ASSIGN line: when the first condition's element changes on the named controller and every
// condition holds, the actions fire in order.
struct Assign
{
    QString name;
    QString controllerId;
    // Never empty: the first condition names the element whose change triggers the assignment.
    QList<Condition> conditions;
    QList<const Action *> actions;
    // An ASSIGN_ONCE line: fires only at the change at which its conditions start to hold.
    bool once = false;
    QLabel *controllerLabel = nullptr;
    QLabel *eventsLabel = nullptr;
    QLabel *actionIdsLabel = nullptr;
    QLabel *actionsLabel = nullptr;
};
