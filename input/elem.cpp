/*
 * Ties a controller element to its catalogue entry, looked up once at construction, and to labels
 * that may be deleted before it, hence the null checks.
 */
#include "elem.h"

#include "mapping/buttoncatalogue.h"

#include <QLabel>

Elem::Elem(int index, const QString &name, qint64 time, const ButtonCatalogue *catalogue)
    : index_(index)
    , nameLabel_(new QLabel(name))
{
    // A BUTTON line with an empty element name is meant to match nothing.
    if (catalogue && !catalogue->isEmpty() && !name.isEmpty())
        entry_ = catalogue->findByElementName(name);
    displayLabel_ = new QLabel(entry_ ? entry_->displayName : QString());
    intervalLabel_ = new ReadingLabel;
    // Has to run before setTime(), which restarts it to read the interval.
    timer_.start();
    // Set first so that setTime() copies it: with a time of 500, previousTime_ also starts at 500,
    // not 0.
    lastTime_ = time;
    setTime(time);
}

Elem::~Elem()
{
    for (QLabel *label :
         {nameLabel_.data(), displayLabel_.data(), static_cast<QLabel *>(intervalLabel_.data())}) {
        if (label)
            label->deleteLater();
    }
}

void Elem::setTime(qint64 t)
{
    previousTime_ = lastTime_;
    lastTime_ = t;
    // The interval shown comes from the element's own timer, not from the difference between t and
    // the time before.
    if (intervalLabel_)
        intervalLabel_->showText(QString::number(timer_.restart()));
}

QString Elem::id() const
{
    return entry_ ? entry_->id : QString();
}
