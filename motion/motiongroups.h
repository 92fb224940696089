#pragma once

#include <QHash>
#include <QString>

// The groups of `group=` options: within one group at most one motion moves. The first motion
// whose input leaves rest holds its group until that input is back at rest; the others stay
// still meanwhile and are not queued. Motions are named by their ids, which are unique across
// the JOG, DRIVE and STEP lines, so that one group may hold motions of every kind.
class MotionGroups
{
public:
    // Whether motion `id` may move in `group`: the group is free (it then holds it) or is held
    // by it already. An empty group is no group: always true.
    [[nodiscard]] bool claim(const QString &group, const QString &id);
    // Motion `id`'s input is back at rest: the group is free again if it held it.
    void release(const QString &group, const QString &id);
    // The id of the motion that holds `group`; empty when none does.
    [[nodiscard]] QString holder(const QString &group) const { return holders_.value(group); }

private:
    QHash<QString, QString> holders_;
};
