#pragma once

#include <QString>
#include <optional>

// The Poll_Interval setting, readable without SDL (the configuration check has no pump).
namespace PollInterval {

inline constexpr int defaultMs = 10;

// The poll interval a text gives: whole milliseconds from 1 to 10, or none.
[[nodiscard]] std::optional<int> parse(const QString &text);

} // namespace PollInterval
