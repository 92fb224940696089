#pragma once

#include "elem.h"

// An analogue axis; its value is the raw SDL reading divided by 32767.
class Axis : public Elem
{
    Q_OBJECT

public:
    explicit Axis(int index = -1, const QString &name = QString(), qint64 time = 0,
                  const ButtonCatalogue *catalogue = nullptr);
    ~Axis() override;

    void setValue(double v);
    // The value a raw reading stands for: 0 inside the dead zone of the axis's BUTTON entry.
    [[nodiscard]] double snapped(double reading) const;
    [[nodiscard]] double value() const { return value_; }
    [[nodiscard]] QLabel *valueLabel() const { return valueLabel_; }

private:
    double value_ = 0.0;
    QPointer<ReadingLabel> valueLabel_;
};
