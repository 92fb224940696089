#pragma once

#include <QString>

#include <optional>

// The commands an action runs inside the program instead of sending them: a command word that
// starts with "--", matched after conversion to upper case. The dispatcher runs them and the
// checker reads them from this one list.
enum class InternalCommand {
    Active, // "--ACTIVE": makes the named sets active
    Deactive, // "--DEACTIVE": makes them inactive
    Select, // "--SELECT": the last named set alone is active
    StopAll, // "--STOPALL": every stop goes out
};

// True for a command the program runs itself (its "--" prefix), whether it knows it or not.
[[nodiscard]] bool isInternalCommand(const QString &command);
// The internal command a command word names, in any letter case; none for an unknown word.
[[nodiscard]] std::optional<InternalCommand> internalCommandOf(const QString &command);
