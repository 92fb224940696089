#pragma once

#include "motion/padreading.h"

#include <QHash>
#include <QString>

// A controller as the motion engines read it: an id, an instance and the values a test sets.
class FakePad : public PadReading
{
public:
    FakePad(const QString &ctrlId, quint32 instanceId)
        : ctrlId_(ctrlId)
        , instanceId_(instanceId)
    {
    }

    [[nodiscard]] QString ctrlId() const override { return ctrlId_; }
    [[nodiscard]] quint32 instanceId() const override { return instanceId_; }
    [[nodiscard]] std::optional<double> valueOf(const QString &elementId) const override
    {
        const auto it = values_.constFind(elementId);
        return it == values_.constEnd() ? std::nullopt : std::optional<double>(*it);
    }
    void set(const QString &elementId, double value) { values_.insert(elementId, value); }

private:
    QString ctrlId_;
    quint32 instanceId_;
    QHash<QString, double> values_;
};
