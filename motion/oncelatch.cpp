/*
 * Detects when an assignment's conditions start to hold on a controller, by adding and removing
 * set entries.
 */
#include "oncelatch.h"

bool OnceLatch::enters(const Assign *assign, quint32 instanceId, bool holds)
{
    const QPair<const Assign *, quint32> key(assign, instanceId);
    if (!holds) {
        holding_.remove(key);
        return false;
    }
    if (holding_.contains(key))
        return false;
    holding_.insert(key);
    return true;
}
