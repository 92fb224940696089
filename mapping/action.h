#pragma once

#include <QString>

class QLabel;

// One accepted ACTION line: a command text for a server node, or an internal command word with
// the set names it applies to.
struct Action
{
    QString id;
    QString name;
    QString command;
    QString parameter;
    // Whether the action may fire; the action sets switch it at run time.
    bool inUse = true;
    QLabel *nameLabel = nullptr;
    QLabel *commandLabel = nullptr;
    QLabel *parameterLabel = nullptr;
    QLabel *usingLabel = nullptr;

    // Stores the flag and shows it as "1" or "0" in the action's row.
    void setUsing(bool on);
};
