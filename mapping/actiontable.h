#pragma once

#include "action.h"
#include "app/itemwalker.h"
#include "tablewindow.h"

#include <QCoreApplication>
#include <deque>

class ConfigStore;

// The ACTION lines. Entries live in a deque that only load() appends to, once, so the pointers
// that action sets and assignments keep into it stay valid for the life of the table.
class ActionTable
{
    Q_DECLARE_TR_FUNCTIONS(ActionTable)

public:
    ActionTable();

    // Reads every ACTION line of the store; later calls do nothing.
    void load(const ConfigStore &store);
    // One ACTION line (the text after the key) as the table reads it: id, name, command and
    // parameter, missing items empty, anything after the fourth ignored. No labels, in use.
    [[nodiscard]] static Action parse(const QString &value,
                                      ItemWalker::Report report = ItemWalker::Warn);

    // The first action, in table order, whose id equals `id` exactly, or null.
    [[nodiscard]] Action *find(const QString &id);
    [[nodiscard]] const Action *find(const QString &id) const;
    [[nodiscard]] const std::deque<Action> &entries() const { return entries_; }

    [[nodiscard]] TableWindow &window() { return window_; }
    [[nodiscard]] const TableWindow &window() const { return window_; }

private:
    bool add(const QString &value);

    std::deque<Action> entries_;
    TableWindow window_;
    bool loaded_ = false;
};
