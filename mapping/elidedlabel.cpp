/*
 * Draws a label's text cut to the present width while text() keeps the whole. shownText() is the
 * one measure of this: painting and the tooltip both compare it with text().
 */
#include "elidedlabel.h"

#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QTextDocument>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    // Configuration text is shown as written, never as markup.
    setTextFormat(Qt::PlainText);
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QSize whole = QLabel::minimumSizeHint();
    // Room for twelve "x" and the "…", plus what the frame and margins take. The smaller width
    // wins below, so a short text asks for no more than it needs.
    const int least = fontMetrics().horizontalAdvance(QString(leastCharacters, u'x') + u'…')
        + width() - contentsRect().width();
    return {qMin(whole.width(), least), whole.height()};
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Drawn directly because setText() would lose the whole text.
    style()->drawItemText(&painter, contentsRect(),
                          int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                          isEnabled(), shown, foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // The width decides whether the text is cut, so the tooltip is worked out again.
    updateToolTip();
}

void ElidedLabel::updateToolTip()
{
    if (!isElided())
        setToolTip(QString());
    else if (Qt::mightBeRichText(text()))
        // A tooltip takes what looks like markup as markup.
        setToolTip(QStringLiteral("<p>%1</p>").arg(text().toHtmlEscaped()));
    else
        setToolTip(text());
}
