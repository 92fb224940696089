#pragma once

#include <QString>
#include <QStringList>
#include <deque>

class ConfigStore;

// The STOP_ALL lines: a line that Stop all sends to a node besides the stops of the jogs and
// drives, for what moves by other lines (an ASSIGN that starts a motor, a node's own scan).
class StopAllTable
{
public:
    struct Line
    {
        // The node with its channel, as in an ACTION ("Stage1.X1").
        QString node;
        QString command;
    };

    // One STOP_ALL line read: the record, and what is wrong with it (a line with problems is
    // not used).
    struct Reading
    {
        Line line;
        QStringList problems;
    };

    // Reads one STOP_ALL line (its items after the key). The loader and the configuration check
    // both read lines with it.
    [[nodiscard]] static Reading read(const QString &value);

    // Reads every STOP_ALL line of the store, in file order; a line with problems is reported
    // on the debug output and left out. Later calls do nothing.
    void load(const ConfigStore &store);

    [[nodiscard]] const std::deque<Line> &entries() const { return lines_; }

private:
    std::deque<Line> lines_;
    bool loaded_ = false;
};
