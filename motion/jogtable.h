#pragma once

#include "jog.h"
#include "mapping/firstids.h"
#include "mapping/tablerows.h"

#include <QCoreApplication>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class ActionTable;
class ButtonCatalogue;
class ConfigStore;
class ControllerCatalogue;

// The JOG lines. Entries live in a deque that only load() appends to, once, so the pointers that
// action sets keep into it stay valid for the life of the table.
class JogTable
{
    Q_DECLARE_TR_FUNCTIONS(JogTable)

public:
    // What a JOG line may refer to, asked while it is read.
    struct Names
    {
        // Whether a CONTROLLER line defines the id.
        std::function<bool(const QString &)> hasController;
        // The SDL element name of the BUTTON line with the id; none when no line has it.
        std::function<std::optional<QString>(const QString &)> elementOf;
    };

    // One JOG line read: the record, and what is wrong with it. A line with problems is not
    // used; warnings leave it usable.
    struct Reading
    {
        Jog jog;
        QStringList problems;
        QStringList warnings;
    };

    JogTable();

    // Reads one JOG line (its items after the key). The loader and the configuration check both
    // read lines with it.
    [[nodiscard]] static Reading read(const QString &value, const Names &names);

    // Reads every JOG line of the store; a line whose id an action or an earlier jog already has,
    // or that has problems, is reported on the debug output and left out. Later calls do nothing.
    void load(const ConfigStore &store, const ActionTable &actions, const ButtonCatalogue &buttons,
              const ControllerCatalogue &controllers);

    [[nodiscard]] Jog *find(const QString &id) { return rows_.find(id); }
    [[nodiscard]] const std::deque<Jog> &entries() const { return rows_.entries(); }
    [[nodiscard]] std::deque<Jog> &entries() { return rows_.entries(); }

    [[nodiscard]] TableWindow &window() { return rows_.window(); }
    [[nodiscard]] const TableWindow &window() const { return rows_.window(); }

private:
    TableRows<Jog> rows_;
};
