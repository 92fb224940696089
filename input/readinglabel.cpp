#include "readinglabel.h"

#include "app/framepacer.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <cmath>

ReadingLabel::ReadingLabel(QWidget *parent)
    : QLabel(parent)
{
    advances_.fill(-1);
    // Opaque, so that a new reading repaints the label alone, not the panel's frame behind it.
    setAutoFillBackground(true);
    connect(&FramePacer::instance(), &FramePacer::frame, this, &ReadingLabel::flush);
}

void ReadingLabel::showText(const QString &text)
{
    pending_ = text;
    if (!hasPending_) {
        hasPending_ = true;
        FramePacer::instance().request();
    }
}

void ReadingLabel::flush()
{
    if (!hasPending_)
        return;
    hasPending_ = false;
    setText(pending_);
    const int estimated = estimate(pending_);
    if (estimated > widest_)
        hold(pending_, estimated);
}

// Shaping a text to measure it costs about as much as showing it; the sum of its characters'
// advances, each rounded up, is never narrower for the digits, signs and letters of a reading.
int ReadingLabel::estimate(const QString &text)
{
    int width = 0;
    for (const QChar c : text) {
        if (c.unicode() >= advances_.size())
            return fontMetrics().horizontalAdvance(text) + text.size();
        int &advance = advances_[c.unicode()];
        if (advance < 0)
            advance = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(c)));
        width += advance;
    }
    return width;
}

void ReadingLabel::hold(const QString &text, int estimated)
{
    widest_ = estimated;
    // Room for any later text whose estimate is no wider, whatever its shaped width.
    const int spare = std::max(0, estimated - fontMetrics().horizontalAdvance(text));
    const QSize hint = sizeHint();
    setFixedSize(QSize(hint.width() + spare, hint.height()).expandedTo(minimumSize()));
}

void ReadingLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // Another font or style measures texts anew: start again from the current text.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        advances_.fill(-1);
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        hold(text(), estimate(text()));
    }
}
