/*
 * Accepts decimal integers from 1 to defaultMs: "10" gives 10, while "0", "11" and "2.5" give
 * none.
 */
#include "pollinterval.h"

std::optional<int> PollInterval::parse(const QString &text)
{
    bool ok = false;
    const int ms = text.toInt(&ok, 10);
    if (!ok || ms < 1 || ms > defaultMs)
        return std::nullopt;
    return ms;
}
