#pragma once

#include <QString>
#include <optional>

struct Action;
class QLabel;

// One accepted DRIVE line: a stick, or a pair of buttons, moves a motor one way or the other with
// direction commands, and a stop command ends the move.
struct Drive
{
    static constexpr double defaultDeadzone = 0.3;
    static constexpr double defaultFastAt = 0.9;
    static constexpr int maxSettleMs = 500;
    // The settle time when fast= is given and settle= is not: the stick's depth is read then.
    static constexpr int fastSettleMs = 80;
    static constexpr double minWaitSeconds = 0.5;
    static constexpr double maxWaitSeconds = 60.0;
    // The stop goes out this much travel time before the bound (less the margin): the driver's
    // ramp down after Stop (about 110 ms on the real one) and the stop line's way to it.
    static constexpr double brakeSeconds = 0.1;
    static constexpr double defaultMargin = 0.0;

    QString id;
    QString name;
    QString controllerId;
    // The input as written: an axis BUTTON id, or "PLUS/MINUS" for two buttons.
    QString input;
    // The axis BUTTON id, or the plus button's id for a pair of buttons.
    QString plusId;
    // The minus button's id; empty when the input is an axis.
    QString minusId;
    QString node;
    QString plusCommand;
    QString minusCommand;
    QString stopCommand;

    double deadzone = defaultDeadzone;
    // A BUTTON id of the same controller that must be held for the drive to move; empty: none.
    QString holdId;
    bool invert = false;
    // ACTION ids whose lines go out before a move; empty: none.
    QString speedId;
    QString fastId;
    // The actions those ids name, found when the table is loaded.
    const Action *speed = nullptr;
    const Action *fast = nullptr;
    double fastAt = defaultFastAt;
    int settleMs = 0;
    // The event whose "0" says the motor has stopped.
    QString busyEvent = QStringLiteral("ChangedIsBusy");
    double waitSeconds = 5.0;
    // A move stops when it has lasted this long (0: never) and moves again only after its input
    // was back at rest.
    double timeoutSeconds = 0.0;
    // Within a group at most one motion moves (empty: none).
    QString group;
    // Soft limits: the WATCH id whose reading is the motor's position (the plus command moves
    // it up), and the bounds on that reading's scale; none without position=.
    QString positionId;
    std::optional<double> softMin;
    std::optional<double> softMax;
    double margin = defaultMargin;

    // Whether the drive may move; the action sets switch it as they switch actions.
    bool inUse = true;
    QLabel *usingLabel = nullptr;

    [[nodiscard]] bool isAxis() const { return minusId.isEmpty(); }
    // The options as a DRIVE line writes them, defaults left out.
    [[nodiscard]] QString optionsText() const;
    // Stores the flag and shows it as "1" or "0" in the drive's row.
    void setUsing(bool on);
};
