#pragma once

#include <QList>
#include <QString>

struct Action;
struct Drive;
struct Jog;
class QLabel;

// One SET line: a named group of actions that the internal commands switch together.
struct ActionSet
{
    QString name;
    // The last switch applied to the set; shown as "1" or "0", never consulted when firing.
    bool status = true;
    // Members in the order of the ids on the line; an action may occur more than once.
    QList<Action *> actions;
    // Jogs named on the line; they are switched with the actions.
    QList<Jog *> jogs;
    // Drives named on the line; they are switched with the actions.
    QList<Drive *> drives;
    QLabel *nameLabel = nullptr;
    QLabel *statusLabel = nullptr;

    // Stores the status and shows it as "1" or "0" in the set's row.
    void setStatus(bool on);
};
