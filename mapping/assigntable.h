#pragma once

#include "app/itemwalker.h"
#include "assign.h"
#include "tablerows.h"

#include <QCoreApplication>
#include <deque>

class ActionTable;
class ConfigStore;

// The ASSIGN lines, in file order. Entries live in a deque that only load() appends to, once.
class AssignTable
{
    Q_DECLARE_TR_FUNCTIONS(AssignTable)

public:
    // One condition as the table read it, with what it made of the text when that was not a
    // condition as written (the table reads a missing or wrong number as 0 and goes on).
    struct ConditionLine
    {
        Condition condition;
        // Button id, type and threshold were all there.
        bool complete = false;
        QStringList problems;
    };
    // One ASSIGN line as the table reads it, before its action ids are looked up.
    struct Line
    {
        QString name;
        QString controllerId;
        // Never empty, like Assign::conditions.
        QList<ConditionLine> conditions;
        QStringList actionIds;
        // About the line as a whole (no action at all).
        QStringList problems;
    };

    AssignTable();

    // Reads every ASSIGN and ASSIGN_ONCE line of the store, in file order, against the complete
    // action table; later calls do nothing.
    void load(const ConfigStore &store, const ActionTable &actions);
    // One ASSIGN line (the text after the key): name, controller id, conditions joined by lone
    // "+" items, then action ids.
    [[nodiscard]] static Line parse(const QString &value,
                                    ItemWalker::Report report = ItemWalker::Warn);

    [[nodiscard]] const std::deque<Assign> &entries() const { return rows_.entries(); }

    [[nodiscard]] TableWindow &window() { return rows_.window(); }
    [[nodiscard]] const TableWindow &window() const { return rows_.window(); }

private:
    void add(const QString &value, const ActionTable &actions, bool once);

    TableRows<Assign> rows_;
};
