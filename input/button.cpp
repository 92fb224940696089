/*
 * Keeps a pressed state and its label in step: setValue() stores the state first, then shows it if
 * the label still exists.
 */
#include "button.h"

#include <QLabel>

Button::Button(int index, const QString &name, qint64 time, const ButtonCatalogue *catalogue)
    : Elem(index, name, time, catalogue)
    , valueLabel_(new ReadingLabel)
{
    setValue(false);
}

Button::~Button()
{
    if (valueLabel_)
        valueLabel_->deleteLater();
}

void Button::setValue(bool p)
{
    pressed_ = p;
    if (valueLabel_)
        valueLabel_->showText(p ? QStringLiteral("1") : QStringLiteral("0"));
}
