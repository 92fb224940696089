#pragma once

#include "mapping/firstids.h"
#include "watch.h"

#include <QStringList>
#include <vector>

class ConfigStore;

// The WATCH lines, in file order. Filled once by load(); the follower and the panel keep indices
// into it for the life of the table.
class WatchTable
{
public:
    // One WATCH line read: the record, and what is wrong with it. A line with problems is not
    // used.
    struct Reading
    {
        Watch watch;
        QStringList problems;
    };

    // Reads one WATCH line (its items after the key). The loader and the configuration check both
    // read lines with it.
    [[nodiscard]] static Reading read(const QString &value);
    // What the table says of a line whose id an earlier WATCH line in use has.
    static constexpr FirstIds::Words duplicate {"an earlier WATCH line has the id", ""};

    // Reads every WATCH line of the store; a line whose id an earlier one has, or that has
    // problems, is reported on the debug output and left out. Later calls do nothing.
    void load(const ConfigStore &store);

    [[nodiscard]] const std::vector<Watch> &entries() const { return entries_; }
    [[nodiscard]] bool isEmpty() const { return entries_.empty(); }

private:
    std::vector<Watch> entries_;
    bool loaded_ = false;
};
