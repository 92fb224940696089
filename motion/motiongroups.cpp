/*
 * Keeps one holder id per group name; a group without an entry is free.
 */
#include "motiongroups.h"

bool MotionGroups::claim(const QString &group, const QString &id)
{
    if (group.isEmpty())
        return true;
    const auto held = holders_.constFind(group);
    if (held == holders_.cend()) {
        holders_.insert(group, id);
        return true;
    }
    return *held == id;
}

void MotionGroups::release(const QString &group, const QString &id)
{
    if (group.isEmpty())
        return;
    const auto held = holders_.find(group);
    // Only the holder frees the group: while A holds it, a release by B changes nothing.
    if (held != holders_.end() && *held == id)
        holders_.erase(held);
}
