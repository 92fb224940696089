/*
 * Answers a condition from valueOf(); an element the controller lacks meets no condition.
 */
#include "padreading.h"

#include "mapping/condition.h"

bool PadReading::meets(const QString &elementId, int type, double threshold) const
{
    const std::optional<double> value = valueOf(elementId);
    return value && conditionHolds(type, *value, threshold);
}
