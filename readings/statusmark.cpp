/*
 * Draws a word with a coloured dot before it, and turns both on or off without moving its
 * neighbours. The label's own text is the state: setOn fills or empties it, and isOn and
 * paintEvent go by that, while text_ keeps the word for measuring and for the next time.
 */
#include "statusmark.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>

StatusMark::StatusMark(const QString &text, const QColor &colour, QWidget *parent)
    : QLabel(parent)
    , text_(text)
{
    setTextFormat(Qt::PlainText);
    QPalette palette = this->palette();
    // Only the active and inactive colours: greyed, the word takes the style's grey.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, colour);
    setPalette(palette);
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    fitRoom();
    hide();
}

void StatusMark::setOn(bool on)
{
    if (on == isOn())
        return;
    setText(on ? text_ : QString());
    setVisible(on);
}

int StatusMark::dotSize() const
{
    // An ascent of 15 gives a dot of 10; tiny fonts stop at 4.
    return std::max(4, fontMetrics().ascent() * 2 / 3);
}

// The dot is painted in the left margin; the room of the word is kept, shown or not.
void StatusMark::fitRoom()
{
    const int dotRoom = dotSize() + fontMetrics().averageCharWidth() / 2 + 1;
    setContentsMargins(dotRoom, 0, 0, 0);
    setMinimumWidth(dotRoom + fontMetrics().horizontalAdvance(text_));
}

void StatusMark::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!isOn())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // An inactive window keeps the full colour; only a disabled mark is greyed, matching its word.
    painter.setBrush(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const int size = dotSize();
    painter.drawEllipse(QRectF(0.5, (height() - size) / 2.0, size, size));
}

void StatusMark::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // The margin and minimum width are measured from the font, so a new font needs them again.
    if (event->type() == QEvent::FontChange)
        fitRoom();
}
