#include "setstrip.h"

#include "actionset.h"

#include <QPalette>

namespace {

// A dark green that keeps white text readable in light and dark window themes.
const QColor activeFill(0x2e, 0x7d, 0x32);

} // namespace

SetStrip::SetStrip(QWidget *parent)
    : QFrame(parent)
{
    layout_.setContentsMargins(0, 0, 0, 0);
    layout_.addWidget(&caption_);
    layout_.addStretch(1);
    caption_.setText(tr("Action Sets:"));
}

void SetStrip::showSets(const std::deque<ActionSet> &sets)
{
    if (labels_.size() != qsizetype(sets.size())) {
        qDeleteAll(labels_);
        labels_.clear();
        shownStatus_.clear();
        for (const ActionSet &set : sets) {
            auto *label = new QLabel(this);
            // Set names are the user's text: markup in them is shown as written.
            label->setTextFormat(Qt::PlainText);
            label->setMargin(3);
            // Before the stretch, after the caption and the labels so far.
            layout_.insertWidget(layout_.count() - 1, label);
            labels_.append(label);
            shownStatus_.append(!set.status); // so that mark() below styles it
        }
    }
    for (qsizetype i = 0; i < labels_.size(); ++i) {
        const ActionSet &set = sets.at(std::size_t(i));
        QLabel *label = labels_.at(i);
        if (label->text() != set.name)
            label->setText(set.name);
        if (shownStatus_.at(i) != set.status) {
            mark(label, set.status);
            shownStatus_[i] = set.status;
        }
    }
}

void SetStrip::mark(QLabel *label, bool active)
{
    // Only what is set here differs from the strip; the rest follows the window's palette and font.
    QPalette palette;
    QFont font;
    if (active) {
        palette.setColor(QPalette::Window, activeFill);
        palette.setColor(QPalette::WindowText, Qt::white);
        // Bold as well as coloured, for those who cannot tell the colours apart.
        font.setBold(true);
    }
    label->setPalette(palette);
    label->setFont(font);
    label->setAutoFillBackground(active);
    label->setToolTip(active ? tr("Active") : tr("Inactive"));
}
