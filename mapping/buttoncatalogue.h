#pragma once

#include "app/itemwalker.h"
#include "buttonentry.h"
#include "firstids.h"
#include "tablerows.h"

#include <QCoreApplication>
#include <deque>
#include <optional>

class ConfigStore;

// The BUTTON lines: controller elements by their SDL names, with the ids that conditions use.
// Entries live in a deque that only load() appends to, once, so references to them stay valid.
class ButtonCatalogue
{
    Q_DECLARE_TR_FUNCTIONS(ButtonCatalogue)

public:
    // What is said of a later BUTTON line with an id the catalogue holds already.
    static constexpr FirstIds::Words duplicate {"The same buttn of id",
                                                "has already been registered"};

    ButtonCatalogue();

    // Reads every BUTTON line of the store, then the AXIS_DEADZONE lines that name their ids;
    // later calls do nothing.
    void load(const ConfigStore &store);
    // One BUTTON line (the text after the key) as the catalogue reads it: id, element name and
    // display name, missing items empty, anything after the third ignored. No labels.
    [[nodiscard]] static ButtonEntry parse(const QString &value,
                                           ItemWalker::Report report = ItemWalker::Warn);

    // The dead zone an AXIS_DEADZONE value gives: a number from 0 up to, not including, 1;
    // anything else gives none.
    [[nodiscard]] static std::optional<double> parseDeadzone(const QString &text);
    // One AXIS_DEADZONE line (the text after the key): the BUTTON id it names and its dead zone,
    // with what is wrong with the value; whether the id is an axis only the catalogue knows.
    struct DeadzoneLine
    {
        QString id;
        std::optional<double> deadzone;
        QString problem;
    };
    [[nodiscard]] static DeadzoneLine readDeadzone(const QString &value,
                                                   ItemWalker::Report report = ItemWalker::Warn);

    // The first entry, in catalogue order, whose element name equals `elementName` exactly;
    // null for an empty name.
    [[nodiscard]] const ButtonEntry *findByElementName(const QString &elementName) const;
    // The SDL element name of the first BUTTON line with the id; none when no line has it.
    [[nodiscard]] std::optional<QString> elementOf(const QString &id) const;
    [[nodiscard]] const std::deque<ButtonEntry> &entries() const { return rows_.entries(); }
    [[nodiscard]] bool isEmpty() const { return rows_.entries().empty(); }

    [[nodiscard]] TableWindow &window() { return rows_.window(); }
    [[nodiscard]] const TableWindow &window() const { return rows_.window(); }

private:
    bool add(const QString &value);
    void setDeadzone(const QString &value);

    TableRows<ButtonEntry> rows_;
    FirstIds ids_ {duplicate};
};
