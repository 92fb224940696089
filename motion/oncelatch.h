#pragma once

#include <QPair>
#include <QSet>

struct Assign;

// What ASSIGN_ONCE assignments remember between changes: for each one and each controller,
// whether its conditions held at the last change of its first element there. Controllers are
// told apart by SDL's instance id, which SDL never gives twice, so one plugged in again starts
// afresh.
class OnceLatch
{
public:
    // Records whether the conditions hold now; true when they do and did not at the previous
    // change on that controller (or there was none).
    [[nodiscard]] bool enters(const Assign *assign, quint32 instanceId, bool holds);

private:
    // Only the pairs whose conditions hold, so the set stays as small as what is held down.
    QSet<QPair<const Assign *, quint32>> holding_;
};
