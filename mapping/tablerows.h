#pragma once

#include "tablewindow.h"

#include <QLabel>
#include <deque>
#include <utility>

// What every configuration table with a window keeps: its entries, read from the store once and
// held in a deque that only that reading appends to (so the pointers other tables keep into it
// stay valid), each shown as one row of labels in the table's window.
template<typename Entry> class TableRows
{
public:
    TableRows(const QString &title, const QStringList &columns)
        : window_(title, columns)
    {
    }

    // True on the first call only: a table reads its lines once, and later loads do nothing.
    [[nodiscard]] bool startLoading() { return !std::exchange(loaded_, true); }

    // Appends `entry` with a row of `texts`; `bind` hands the row's labels, in column order, to
    // the entry before it is stored.
    template<typename Bind> Entry &append(Entry entry, const QStringList &texts, Bind bind)
    {
        bind(entry, window_.appendRow(texts));
        return entries_.emplace_back(std::move(entry));
    }

    // The first entry, in table order, whose id equals `id` exactly, or null.
    [[nodiscard]] const Entry *find(const QString &id) const
    {
        for (const Entry &entry : entries_) {
            if (entry.id == id)
                return &entry;
        }
        return nullptr;
    }
    [[nodiscard]] Entry *find(const QString &id)
    {
        // The entries belong to this non-const table, so handing them out mutable is sound.
        return const_cast<Entry *>(std::as_const(*this).find(id));
    }

    [[nodiscard]] const std::deque<Entry> &entries() const { return entries_; }
    [[nodiscard]] std::deque<Entry> &entries() { return entries_; }
    [[nodiscard]] TableWindow &window() { return window_; }
    [[nodiscard]] const TableWindow &window() const { return window_; }

private:
    std::deque<Entry> entries_;
    TableWindow window_;
    bool loaded_ = false;
};
