#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <deque>

struct ActionSet;

// The main window's row of action sets: a caption, then every set by name in table order, the
// active ones filled with a colour and the others plain, so the current mode is always in sight.
// The sets stay the table's: the strip only remembers what it shows, to skip unchanged labels.
class SetStrip : public QFrame
{
    Q_OBJECT

public:
    explicit SetStrip(QWidget *parent = nullptr);

    // Shows the sets' names and statuses; labels are made again only when the number of sets
    // changes, so calling it after every switch costs a few property changes.
    void showSets(const std::deque<ActionSet> &sets);

private:
    void mark(QLabel *label, bool active);

    QHBoxLayout layout_ {this};
    QLabel caption_;
    QList<QLabel *> labels_;
    QList<bool> shownStatus_;
};
