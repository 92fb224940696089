/*
 * Keeps an axis reading and its label in step; snapped() only computes, so storing its result is
 * up to the caller.
 */
#include "axis.h"

#include "mapping/buttonentry.h"

#include <QLabel>
#include <cmath>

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

double Axis::snapped(double reading) const
{
    const ButtonEntry *e = entry();
    // The bound itself passes: with a dead zone of 0.25, -0.2 becomes 0.0 and 0.25 stays.
    return e && std::abs(reading) < e->deadzone ? 0.0 : reading;
}
