#pragma once

#include "actionset.h"
#include "app/itemwalker.h"
#include "tablerows.h"

#include <QCoreApplication>
#include <deque>

class ActionTable;
class ConfigStore;
class DriveTable;
class JogTable;

// The SET lines. Switching a set switches the using flag of each of its actions; sets are visited
// in table order, so an action shared by several sets ends with the last set's result.
class ActionSetTable
{
    Q_DECLARE_TR_FUNCTIONS(ActionSetTable)

public:
    // One SET line as the table reads it, before its ids are looked up.
    struct Line
    {
        QString name;
        // Every item after the name, in order, empty ones included (blanks after the last id,
        // or ""): an action may have an empty id.
        QStringList actionIds;
    };

    ActionSetTable();

    // Reads every SET line of the store against the complete action table (and the jog and drive
    // tables, when given), then selects the DEFAULT_SET; later calls do nothing.
    void load(const ConfigStore &store, ActionTable &actions, JogTable *jogs = nullptr,
              DriveTable *drives = nullptr);
    // One SET line (the text after the key): the set's name, then the ids of its actions.
    [[nodiscard]] static Line parse(const QString &value,
                                    ItemWalker::Report report = ItemWalker::Warn);

    // Every set named `name` (exactly) becomes active and every other set inactive, each with
    // its actions.
    void select(const QString &name);
    // Switches every set named `name` (exactly) and its actions; other sets are left alone.
    void activate(const QString &name, bool on);

    [[nodiscard]] const std::deque<ActionSet> &entries() const { return rows_.entries(); }

    [[nodiscard]] TableWindow &window() { return rows_.window(); }
    [[nodiscard]] const TableWindow &window() const { return rows_.window(); }

private:
    void add(const QString &value, ActionTable &actions, JogTable *jogs, DriveTable *drives);

    TableRows<ActionSet> rows_;
};
