#pragma once

#include "drive.h"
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

// The DRIVE lines. Entries live in a deque that only load() appends to, once, so the pointers that
// action sets keep into it stay valid for the life of the table.
class DriveTable
{
    Q_DECLARE_TR_FUNCTIONS(DriveTable)

public:
    // What a DRIVE line may refer to, asked while it is read.
    struct Names
    {
        // Whether a CONTROLLER line defines the id.
        std::function<bool(const QString &)> hasController;
        // The SDL element name of the BUTTON line with the id; none when no line has it.
        std::function<std::optional<QString>(const QString &)> elementOf;
        // Whether an ACTION line defines the id.
        std::function<bool(const QString &)> hasAction;
    };

    // One DRIVE line read: the record, and what is wrong with it. A line with problems is not
    // used; warnings leave it usable.
    struct Reading
    {
        Drive drive;
        QStringList problems;
        QStringList warnings;
    };

    DriveTable();

    // Reads one DRIVE line (its items after the key). The loader and the configuration check both
    // read lines with it.
    [[nodiscard]] static Reading read(const QString &value, const Names &names);

    // Reads every DRIVE line of the store; a line whose id an action, a JOG line or an earlier
    // drive already has, or that has problems, is reported on the debug output and left out.
    // Later calls do nothing.
    void load(const ConfigStore &store, const ActionTable &actions, const ButtonCatalogue &buttons,
              const ControllerCatalogue &controllers);

    [[nodiscard]] Drive *find(const QString &id) { return rows_.find(id); }
    [[nodiscard]] bool isEmpty() const { return rows_.entries().empty(); }
    [[nodiscard]] const std::deque<Drive> &entries() const { return rows_.entries(); }
    [[nodiscard]] std::deque<Drive> &entries() { return rows_.entries(); }

    [[nodiscard]] TableWindow &window() { return rows_.window(); }
    [[nodiscard]] const TableWindow &window() const { return rows_.window(); }

private:
    TableRows<Drive> rows_;
};
