#include "readingspanel.h"

#include "app/framepacer.h"
#include "input/readinglabel.h"
#include "readings/watch.h"
#include "readings/watcher.h"

#include <QGridLayout>
#include <QLabel>

ReadingsPanel::ReadingsPanel(const Watcher &watcher, QWidget *parent)
    : QGroupBox(tr("Readings"), parent)
    , watcher_(watcher)
{
    auto *grid = new QGridLayout(this);
    const QString moving = tr("moving");
    for (int i = 0; i < watcher.count(); ++i) {
        const Watch &w = watcher.watch(i);
        Row row;
        row.name = new QLabel(w.label.isEmpty() ? w.id : w.label, this);
        row.value = new ReadingLabel(this);
        row.mark = new QLabel(this);
        // The mark comes and goes without moving the rest of the row.
        row.mark->setMinimumWidth(row.mark->fontMetrics().horizontalAdvance(moving));
        grid->addWidget(row.name, i, 0);
        grid->addWidget(row.value, i, 1, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(row.mark, i, 2);
        rows_.push_back(row);
    }
    grid->setColumnStretch(3, 1);

    connect(&watcher, &Watcher::readingChanged, this, &ReadingsPanel::rowChanged);
    connect(&watcher, &Watcher::linkChanged, this, &ReadingsPanel::linkChanged);
    connect(&FramePacer::instance(), &FramePacer::frame, this, &ReadingsPanel::flush);
    linkChanged();
    flush();
}

QLabel *ReadingsPanel::valueLabel(int row) const
{
    return rows_.at(std::size_t(row)).value;
}

QLabel *ReadingsPanel::nameLabel(int row) const
{
    return rows_.at(std::size_t(row)).name;
}

QLabel *ReadingsPanel::markLabel(int row) const
{
    return rows_.at(std::size_t(row)).mark;
}

void ReadingsPanel::rowChanged(int row)
{
    rows_.at(std::size_t(row)).dirty = true;
    if (!dirty_) {
        dirty_ = true;
        FramePacer::instance().request();
    }
}

void ReadingsPanel::linkChanged()
{
    for (Row &row : rows_)
        row.dirty = true;
    if (!dirty_) {
        dirty_ = true;
        FramePacer::instance().request();
    }
}

void ReadingsPanel::flush()
{
    if (!dirty_)
        return;
    dirty_ = false;
    ++updates_;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].dirty)
            showRow(i);
    }
}

void ReadingsPanel::showRow(std::size_t i)
{
    Row &row = rows_[i];
    row.dirty = false;
    const Watcher::Reading &reading = watcher_.reading(qsizetype(i));
    const bool error = reading.kind == Watcher::Kind::Error;
    QString text;
    switch (reading.kind) {
    case Watcher::Kind::None:
        text = QStringLiteral("-");
        break;
    case Watcher::Kind::Value:
        text = watcher_.watch(qsizetype(i)).shownText(reading.text);
        break;
    case Watcher::Kind::Error:
        // The node's own words, without the unit of a value.
        text = Watch().shownText(reading.text);
        break;
    }
    row.value->showText(text);
    row.value->flush();

    if (error != row.error) {
        row.error = error;
        QPalette palette = row.value->palette();
        // Only the active and inactive colours: a stale error is greyed like any stale value.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::WindowText,
                             error ? QColor(255, 0, 0)
                                   : this->palette().color(group, QPalette::WindowText));
        }
        row.value->setPalette(palette);
    }

    QString staleText;
    if (watcher_.link() == Watcher::Link::LoggedOut)
        staleText = tr("Stale: not logged in to the server");
    else if (!reading.leftServer.isEmpty())
        staleText = tr("Stale: %1 left the server").arg(reading.leftServer);
    else if (!reading.fresh)
        staleText = tr("Stale: no new value since the log-in");
    if (staleText != row.staleText) {
        row.staleText = staleText;
        row.value->setEnabled(staleText.isEmpty());
        // A mark from before may be out of date as well.
        row.mark->setEnabled(staleText.isEmpty());
        row.value->setToolTip(staleText);
        row.value->setAccessibleDescription(staleText);
    }

    QStringList marks;
    if (reading.moving)
        marks.append(tr("moving"));
    if (reading.atLimit)
        marks.append(tr("at limit"));
    row.mark->setText(marks.join(QStringLiteral(", ")));
}
