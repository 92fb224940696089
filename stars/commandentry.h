#pragma once

#include "stars/amsg.h"

#include <QString>

#include <functional>

// One command the client answers by itself: a request with this name is answered with "@name "
// followed by what `answer` gives for it.
struct CommandEntry
{
    int id = 0;
    QString name;
    QString help;
    std::function<QString(const AMsg &)> answer;
};
