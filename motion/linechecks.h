#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class OptionReader;

// The checks that the JOG and DRIVE lines share, each naming what is wrong in `problems`.
namespace LineChecks {

// The SDL element name of a BUTTON id; none when no line has it.
using ElementOf = std::function<std::optional<QString>(const QString &)>;

// Whether the SDL element name is one of a gamepad's axes.
[[nodiscard]] bool isAxisName(const QString &element);
// The controller is given and a CONTROLLER line defines it.
void controller(const QString &id, const std::function<bool(const QString &)> &hasController,
                QStringList &problems);
// A hold= button (when given) is a BUTTON id that names a button, not an axis.
void holdButton(const QString &id, const ElementOf &elementOf, QStringList &problems);

// The longest move a `timeout=` may give, in seconds, and the shortest.
constexpr double minTimeoutSeconds = 0.5;
constexpr double maxTimeoutSeconds = 3600.0;

// Declares the options every motion kind takes: `timeout=SECONDS` (0: none) and `group=NAME`.
void motionOptions(OptionReader &options, double &timeoutSeconds, QString &group);

} // namespace LineChecks
