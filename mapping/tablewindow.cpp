/*
 * Lays labels out in a grid, header in row 0 and entries below, and reads texts back from those
 * labels.
 */
#include "tablewindow.h"

#include <QLabel>

TableWindow::TableWindow(const QString &title, const QStringList &columns)
{
    setWindowTitle(title);
    for (int column = 0; column < columns.size(); ++column)
        grid_.addWidget(new QLabel(columns.at(column), this), 0, column);
}

QList<QLabel *> TableWindow::appendRow(const QStringList &texts)
{
    // Raised first, so the count is also the new row's number: the first entry gets row 1, below
    // the header.
    ++entryCount_;
    QList<QLabel *> labels;
    labels.reserve(texts.size());
    for (int column = 0; column < texts.size(); ++column) {
        auto *label = new QLabel(texts.at(column), this);
        // Cells hold the user's configuration text: markup in it is shown as written.
        label->setTextFormat(Qt::PlainText);
        grid_.addWidget(label, entryCount_, column);
        labels.append(label);
    }
    return labels;
}

QString TableWindow::cellText(int row, int column) const
{
    // Null for an empty or missing cell, which then reads as an empty string.
    const QLayoutItem *item = grid_.itemAtPosition(row, column);
    const auto *label = item ? qobject_cast<const QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QString();
}
