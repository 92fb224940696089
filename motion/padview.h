#pragma once

#include "motion/padreading.h"

class Pad;

// A connected controller as the dispatch and the jog engine read it.
class PadView final : public PadReading
{
public:
    explicit PadView(const Pad &pad)
        : pad_(pad)
    {
    }

    [[nodiscard]] QString ctrlId() const override;
    [[nodiscard]] quint32 instanceId() const override;
    [[nodiscard]] std::optional<double> valueOf(const QString &elementId) const override;
    [[nodiscard]] bool meets(const QString &elementId, int type, double threshold) const override;

private:
    const Pad &pad_;
};
