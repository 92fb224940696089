#pragma once

#include "assign.h"
#include "tablewindow.h"

#include <QCoreApplication>
#include <deque>

class ActionTable;
class ConfigStore;

// The ASSIGN lines, in file order. Entries live in a deque that only load() appends to, once.
class AssignTable
{
    Q_DECLARE_TR_FUNCTIONS(AssignTable)

public:
    AssignTable();

    // Reads every ASSIGN and ASSIGN_ONCE line of the store, in file order, against the complete
    // action table; later calls do nothing.
    void load(const ConfigStore &store, const ActionTable &actions);

    [[nodiscard]] const std::deque<Assign> &entries() const { return entries_; }

    [[nodiscard]] TableWindow &window() { return window_; }
    [[nodiscard]] const TableWindow &window() const { return window_; }

private:
    void add(const QString &value, const ActionTable &actions, bool once);

    std::deque<Assign> entries_;
    TableWindow window_;
    bool loaded_ = false;
};
