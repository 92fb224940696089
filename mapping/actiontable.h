#pragma once

#include "action.h"
#include "app/itemwalker.h"
#include "firstids.h"
#include "tablerows.h"

#include <QCoreApplication>
#include <deque>

class ConfigStore;

// The ACTION lines. Entries live in a deque that only load() appends to, once, so the pointers
// that action sets and assignments keep into it stay valid for the life of the table.
class ActionTable
{
    Q_DECLARE_TR_FUNCTIONS(ActionTable)

public:
    // What is said of a later ACTION (or JOG) line with an id the table holds already.
    static constexpr FirstIds::Words duplicate {"Caution !!!! Action of id",
                                                "had already registered"};

    ActionTable();

    // Reads every ACTION line of the store; later calls do nothing.
    void load(const ConfigStore &store);
    // One ACTION line (the text after the key) as the table reads it: id, name, command and
    // parameter, missing items empty, anything after the fourth ignored. No labels, in use.
    [[nodiscard]] static Action parse(const QString &value,
                                      ItemWalker::Report report = ItemWalker::Warn);

    // The first action, in table order, whose id equals `id` exactly, or null.
    [[nodiscard]] Action *find(const QString &id) { return rows_.find(id); }
    [[nodiscard]] const Action *find(const QString &id) const { return rows_.find(id); }
    [[nodiscard]] const std::deque<Action> &entries() const { return rows_.entries(); }

    [[nodiscard]] TableWindow &window() { return rows_.window(); }
    [[nodiscard]] const TableWindow &window() const { return rows_.window(); }

private:
    bool add(const QString &value);

    TableRows<Action> rows_;
    FirstIds ids_ {duplicate};
};
