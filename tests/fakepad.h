#pragma once

#include "motion/padreading.h"

#include <QHash>

// A controller as the dispatch and the motion engines read it: a plain record of element values
// that the test sets, with no SDL behind it.
class FakePad : public PadReading
{
public:
    FakePad(const QString &ctrlId, quint32 instanceId);

    [[nodiscard]] QString ctrlId() const override { return ctrlId_; }
    [[nodiscard]] quint32 instanceId() const override { return instanceId_; }
    [[nodiscard]] std::optional<double> valueOf(const QString &elementId) const override;
    void set(const QString &elementId, double value) { values_.insert(elementId, value); }

private:
    QString ctrlId_;
    quint32 instanceId_;
    QHash<QString, double> values_;
};
