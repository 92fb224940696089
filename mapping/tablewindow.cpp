/*
 * Builds a grid of labels with the column titles in row 0, adds entry rows below them and reads a
 * cell's text back.
 */
#include "tablewindow.h"

#include "mapping/elidedlabel.h"

TableWindow::TableWindow(const QString &title, const QStringList &columns)
{
    setWindowTitle(title);
    for (int column = 0; column < columns.size(); ++column)
        grid_.addWidget(new QLabel(columns.at(column), this), 0, column);
}

QList<QLabel *> TableWindow::appendRow(const QStringList &texts)
{
    // Counted before the grid is filled, so the first entry lands in row 1, below the titles.
    ++entryCount_;
    QList<QLabel *> labels;
    labels.reserve(texts.size());
    for (int column = 0; column < texts.size(); ++column) {
        // Cells hold the user's configuration text: shown as written, cut to fit the screen.
        auto *label = new ElidedLabel(texts.at(column), this);
        grid_.addWidget(label, entryCount_, column);
        labels.append(label);
    }
    return labels;
}

QString TableWindow::cellText(int row, int column) const
{
    const QLayoutItem *item = grid_.itemAtPosition(row, column);
    // An empty cell, or a position outside the grid, gives an empty string.
    const auto *label = item ? qobject_cast<const QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}
