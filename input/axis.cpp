#include "axis.h"

#include <QLabel>

Axis::Axis(int index, const QString &name, qint64 time, const ButtonCatalogue *catalogue)
    : Elem(index, name, time, catalogue)
    , valueLabel_(new ReadingLabel)
{
    setValue(0.0);
}

Axis::~Axis()
{
    if (valueLabel_)
        valueLabel_->deleteLater();
}

void Axis::setValue(double v)
{
    value_ = v;
    if (valueLabel_)
        valueLabel_->showText(QString::number(v, 'g', 6));
}
