#pragma once

#include "app/itemwalker.h"
#include "controllerentry.h"
#include "tablewindow.h"

#include <QCoreApplication>
#include <deque>

class ConfigStore;

// The CONTROLLER lines: wildcard patterns that give a connecting controller its id.
// Entries live in a deque that only load() appends to, once, so references to them stay valid.
class ControllerCatalogue
{
    Q_DECLARE_TR_FUNCTIONS(ControllerCatalogue)

public:
    ControllerCatalogue();

    // Reads every CONTROLLER line of the store; later calls do nothing.
    void load(const ConfigStore &store);
    // One CONTROLLER line (the text after the key) as the catalogue reads it: id, name pattern
    // and info pattern, missing items empty, anything after the third ignored. No labels.
    [[nodiscard]] static ControllerEntry parse(const QString &value,
                                               ItemWalker::Report report = ItemWalker::Warn);

    [[nodiscard]] const std::deque<ControllerEntry> &entries() const { return entries_; }
    // Whether a CONTROLLER line defines the id.
    [[nodiscard]] bool contains(const QString &id) const;

    [[nodiscard]] TableWindow &window() { return window_; }
    [[nodiscard]] const TableWindow &window() const { return window_; }

private:
    bool add(const QString &value);

    std::deque<ControllerEntry> entries_;
    TableWindow window_;
    bool loaded_ = false;
};
