#pragma once

#include <QString>

// One command the client answers by itself.
struct CommandEntry
{
    int id = 0;
    QString name;
    QString help;
};
