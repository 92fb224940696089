#pragma once

#include <QString>

class QLabel;

// One accepted CONTROLLER line: the id given to a connected controller whose name and info string
// match the two wildcard patterns.
struct ControllerEntry
{
    QString id;
    QString namePattern;
    QString infoPattern;
    QLabel *nameLabel = nullptr;
    QLabel *infoLabel = nullptr;

    // Both patterns are shell-style wildcards, anchored and case-sensitive, in which "*" and "?"
    // do not match '/'.
    [[nodiscard]] bool matches(const QString &name, const QString &info) const;
};
