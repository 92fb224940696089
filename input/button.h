#pragma once

#include "elem.h"

// A digital button: pressed or released.
class Button : public Elem
{
    Q_OBJECT

public:
    explicit Button(int index = -1, const QString &name = QString(), qint64 time = 0,
                    const ButtonCatalogue *catalogue = nullptr);
    ~Button() override;

    void setValue(bool p);
    [[nodiscard]] bool pressed() const { return pressed_; }
    // The value conditions compare: 1 when pressed, 0 when released.
    [[nodiscard]] double value() const { return pressed_ ? 1.0 : 0.0; }
    [[nodiscard]] QLabel *valueLabel() const { return valueLabel_; }

private:
    bool pressed_ = false;
    QPointer<ReadingLabel> valueLabel_;
};
