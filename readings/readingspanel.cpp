#include "readingspanel.h"

#include "app/framepacer.h"
#include "input/readinglabel.h"
#include "readings/statusmark.h"
#include "readings/watch.h"
#include "readings/watcher.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>

namespace {

const QColor movingColour(21, 101, 192);
const QColor limitColour(191, 78, 0);

// The values read at a glance: larger and heavier than their labels, in a face whose digits all
// have one width, so that a changing value does not shift and the rows' digits line up.
QFont valueFont(const QFont &labelFont)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    constexpr double scale = 1.4;
    if (labelFont.pointSizeF() > 0)
        font.setPointSizeF(labelFont.pointSizeF() * scale);
    else
        font.setPixelSize(int(labelFont.pixelSize() * scale));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

ReadingsPanel::ReadingsPanel(const Watcher &watcher, QWidget *parent)
    : QGroupBox(tr("Readings"), parent)
    , watcher_(watcher)
{
    auto *grid = new QGridLayout(this);
    valueFont_ = valueFont(font());
    for (int i = 0; i < watcher.count(); ++i) {
        const Watch &w = watcher.watch(i);
        Row row;
        row.name = new QLabel(w.label.isEmpty() ? w.id : w.label, this);
        row.value = new ReadingLabel(this);
        row.value->setFont(valueFont_);
        row.value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // A reading changes at most once a frame here: the panel behind it may be painted with it,
        // so that no box of another shade stands around the value.
        row.value->setAutoFillBackground(false);
        row.stale = new QLabel(tr("(stale)"), this);
        QSizePolicy keepsRoom = row.stale->sizePolicy();
        keepsRoom.setRetainSizeWhenHidden(true);
        row.stale->setSizePolicy(keepsRoom);
        row.stale->hide();
        row.moving = new StatusMark(tr("moving"), movingColour, this);
        row.limit = new StatusMark(tr("at limit"), limitColour, this);
        grid->addWidget(row.name, i, 0);
        // The value label is held at the width of its widest text: right-aligned in the cell,
        // every row's last digit stands at the column's right edge.
        grid->addWidget(row.value, i, 1, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(row.stale, i, 2);
        grid->addWidget(row.moving, i, 3);
        grid->addWidget(row.limit, i, 4);
        rows_.push_back(row);
    }
    grid->setColumnStretch(5, 1);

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
    return rows_.at(std::size_t(row)).moving;
}

QLabel *ReadingsPanel::limitLabel(int row) const
{
    return rows_.at(std::size_t(row)).limit;
}

QLabel *ReadingsPanel::staleLabel(int row) const
{
    return rows_.at(std::size_t(row)).stale;
}

void ReadingsPanel::rowChanged(int row)
{
    rows_.at(std::size_t(row)).dirty = true;
    requestFrame();
}

void ReadingsPanel::linkChanged()
{
    for (Row &row : rows_)
        row.dirty = true;
    requestFrame();
}

void ReadingsPanel::requestFrame()
{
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
        showFont(row);
    }

    QString staleText;
    if (watcher_.link() == Watcher::Link::LoggedOut)
        staleText = tr("Stale: not logged in to the server");
    else if (!reading.leftServer.isEmpty())
        staleText = tr("Stale: %1 left the server").arg(reading.leftServer);
    else if (!reading.fresh)
        staleText = tr("Stale: no new value since the log-in");
    showStale(row, staleText);
    row.moving->setOn(reading.moving);
    row.limit->setOn(reading.atLimit);
}

// A node's error is a message, not a value: it reads as one, in the labels' font.
void ReadingsPanel::showFont(Row &row) const
{
    QFont shown = row.error ? font() : valueFont_;
    shown.setStrikeOut(!row.staleText.isEmpty());
    if (shown != row.value->font())
        row.value->setFont(shown);
}

void ReadingsPanel::showStale(Row &row, const QString &staleText)
{
    const bool stale = !staleText.isEmpty();
    // Read by a screen reader as it is seen: the value, then that it is stale.
    const QString name
        = stale ? row.value->text() + QLatin1Char(' ') + row.stale->text() : QString();
    if (name != row.value->accessibleName())
        row.value->setAccessibleName(name);
    if (staleText == row.staleText)
        return;
    row.staleText = staleText;
    row.value->setEnabled(!stale);
    showFont(row);
    // The marks from before may be out of date as well.
    row.moving->setEnabled(!stale);
    row.limit->setEnabled(!stale);
    row.stale->setVisible(stale);
    for (QWidget *widget : {static_cast<QWidget *>(row.value), static_cast<QWidget *>(row.stale)}) {
        widget->setToolTip(staleText);
        widget->setAccessibleDescription(staleText);
    }
}
