#pragma once

#include <QString>
#include <optional>

// What the dispatch and the jog engine read of a controller when it changes: which controller it is
// and the current value of an element by its BUTTON id. The main window hands it a connected Pad
// (PadView); the engine's own tests hand it a plain record.
class PadReading
{
public:
    virtual ~PadReading() = default;

    [[nodiscard]] virtual QString ctrlId() const = 0;
    // SDL's instance id: the same controller plugged in again gets a new one.
    [[nodiscard]] virtual quint32 instanceId() const = 0;
    // None when the controller has no such element.
    [[nodiscard]] virtual std::optional<double> valueOf(const QString &elementId) const = 0;
    // Whether an element with the BUTTON id holds `threshold` by the comparison `type` of an
    // assignment condition (see conditionHolds).
    [[nodiscard]] virtual bool meets(const QString &elementId, int type, double threshold) const;
};
