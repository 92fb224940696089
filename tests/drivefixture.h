#pragma once

#include "motion/drivetable.h"

#include <QHash>

// What the DRIVE lines of the tests may name: controller C1, the axes A_LX and A_LY, the buttons
// B_R, B_L and B_A, and the actions Slow and Fast.
[[nodiscard]] inline DriveTable::Names driveFixtureNames()
{
    DriveTable::Names names;
    names.hasController = [](const QString &id) { return id == QLatin1String("C1"); };
    names.elementOf = [](const QString &id) -> std::optional<QString> {
        static const QHash<QString, QString> elements {{"A_LX", "leftx"},
                                                       {"A_LY", "lefty"},
                                                       {"B_R", "rightshoulder"},
                                                       {"B_L", "leftshoulder"},
                                                       {"B_A", "a"}};
        const auto found = elements.constFind(id);
        return found == elements.cend() ? std::nullopt : std::optional<QString>(*found);
    };
    names.hasAction = [](const QString &id) {
        return id == QLatin1String("Slow") || id == QLatin1String("Fast");
    };
    return names;
}
