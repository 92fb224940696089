#pragma once

#include <QFrame>
#include <QGridLayout>
#include <QList>
#include <QStringList>

class QLabel;

// The read-only window that lists one configuration table: a header row of column titles, then
// one row of labels per entry. It has no parent, so it is a window of its own; closing it only
// hides it.
class TableWindow : public QFrame
{
    Q_OBJECT

public:
    TableWindow(const QString &title, const QStringList &columns);

    // Creates one label per text in the next free row and returns them, owned by this window.
    QList<QLabel *> appendRow(const QStringList &texts);

    // Entries listed so far (the header row not counted).
    [[nodiscard]] int entryCount() const { return entryCount_; }
    // The text shown in a cell; row 0 is the header row.
    [[nodiscard]] QString cellText(int row, int column) const;

private:
    QGridLayout grid_ {this};
    int entryCount_ = 0;
};
