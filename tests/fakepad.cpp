/*
 * Answers value reads from a table that set() fills.
 */
#include "fakepad.h"

FakePad::FakePad(const QString &ctrlId, quint32 instanceId)
    : ctrlId_(ctrlId)
    , instanceId_(instanceId)
{
}

std::optional<double> FakePad::valueOf(const QString &elementId) const
{
    const auto it = values_.constFind(elementId);
    // An element never set gives nullopt, unlike one set to 0.0.
    return it == values_.constEnd() ? std::nullopt : std::optional<double>(*it);
}
