#pragma once

#include <QString>

// The comparison rule of assignment conditions: type 1 means value > threshold, 0 means
// value == threshold (exact), -1 means value < threshold; any other type never holds.
[[nodiscard]] inline bool conditionHolds(int type, double value, double threshold)
{
    switch (type) {
    case 1:
        return value > threshold;
    case 0:
        return value == threshold;
    case -1:
        return value < threshold;
    default:
        return false;
    }
}

// One comparison of an ASSIGN line: the element named by its button id against a threshold.
struct Condition
{
    QString buttonId;
    int type = 0;
    double threshold = 0.0;
};
