#pragma once

#include "app/itemwalker.h"
#include "buttonentry.h"
#include "tablewindow.h"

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

    // The first entry, in catalogue order, whose element name equals `elementName` exactly;
    // null for an empty name.
    [[nodiscard]] const ButtonEntry *findByElementName(const QString &elementName) const;
    // The SDL element name of the first BUTTON line with the id; none when no line has it.
    [[nodiscard]] std::optional<QString> elementOf(const QString &id) const;
    [[nodiscard]] const std::deque<ButtonEntry> &entries() const { return entries_; }
    [[nodiscard]] bool isEmpty() const { return entries_.empty(); }

    [[nodiscard]] TableWindow &window() { return window_; }
    [[nodiscard]] const TableWindow &window() const { return window_; }

private:
    bool add(const QString &value);
    void setDeadzone(const QString &value);

    std::deque<ButtonEntry> entries_;
    TableWindow window_;
    bool loaded_ = false;
};
