#pragma once

#include "app/itemwalker.h"
#include "controllerentry.h"
#include "firstids.h"
#include "tablerows.h"

#include <QCoreApplication>
#include <deque>

class ConfigStore;

// The CONTROLLER lines: wildcard patterns that give a connecting controller its id.
// Entries live in a deque that only load() appends to, once, so references to them stay valid.
class ControllerCatalogue
{
    Q_DECLARE_TR_FUNCTIONS(ControllerCatalogue)

public:
    // What is said of a later CONTROLLER line with an id the catalogue holds already.
    static constexpr FirstIds::Words duplicate {"The same controller of id",
                                                "has already been registered"};

    ControllerCatalogue();

    // Reads every CONTROLLER line of the store; later calls do nothing.
    void load(const ConfigStore &store);
    // One CONTROLLER line (the text after the key) as the catalogue reads it: id, name pattern
    // and info pattern, missing items empty, anything after the third ignored. No labels.
    [[nodiscard]] static ControllerEntry parse(const QString &value,
                                               ItemWalker::Report report = ItemWalker::Warn);

    [[nodiscard]] const std::deque<ControllerEntry> &entries() const { return rows_.entries(); }
    [[nodiscard]] const ControllerEntry *find(const QString &id) const { return rows_.find(id); }

    [[nodiscard]] TableWindow &window() { return rows_.window(); }
    [[nodiscard]] const TableWindow &window() const { return rows_.window(); }

private:
    bool add(const QString &value);

    TableRows<ControllerEntry> rows_;
    FirstIds ids_ {duplicate};
};
