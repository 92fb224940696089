#pragma once

#include <QString>

class QLabel;

// One accepted JOG line: an axis of a controller drives a node with a value that follows the
// stick, and a stop command ends the motion.
struct Jog
{
    enum class Curve { Linear, Quadratic, Cubic };

    QString id;
    QString name;
    QString controllerId;
    // A BUTTON id that names an axis.
    QString axisId;
    QString node;
    // Every "{value}" in it is replaced by the value sent.
    QString command;
    QString stopCommand;
    double max = 0.0;
    double deadzone = 0.1;
    Curve curve = Curve::Linear;
    static constexpr double minRate = 0.1;
    static constexpr double maxRate = 100.0;

    // Lines per second at most.
    double rate = 10.0;
    int decimals = 0;
    // A BUTTON id of the same controller that must be held for values to go out; empty: none.
    QString holdId;
    bool invert = false;
    // A move stops when it has lasted this long (0: never) and moves again only after its input
    // was back at rest.
    double timeoutSeconds = 0.0;
    // Within a group at most one motion moves (empty: none).
    QString group;
    // Whether the jog may move; the action sets switch it as they switch actions.
    bool inUse = true;
    QLabel *usingLabel = nullptr;

    // The value text for an axis reading (-1..1), or an empty text inside the dead zone.
    [[nodiscard]] QString valueText(double reading) const;
    // The command with every "{value}" replaced by `value`.
    [[nodiscard]] QString commandFor(const QString &value) const;
    // The options as a JOG line writes them, defaults left out.
    [[nodiscard]] QString optionsText() const;
    // Stores the flag and shows it as "1" or "0" in the jog's row.
    void setUsing(bool on);

    [[nodiscard]] static QString curveName(Curve curve);
};
