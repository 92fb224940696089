/*
 * Follows the charge the controllers report and warns when it gets worse, in the log and, for the
 * worst level, by a rumble through PadFeedback. Each report arrives by Pads::powerChanged and is
 * compared with the level remembered for that controller in warned_.
 */
#include "powerwatch.h"

#include "feedback/padfeedback.h"
#include "input/pad.h"
#include "input/pads.h"
#include "input/sdl3c.h"

PowerWatch::PowerWatch(SDL3c &pump, PadFeedback &feedback, QObject *parent)
    : QObject(parent)
    , pump_(pump)
    , feedback_(feedback)
{
    connect(&pump_.pads(), &Pads::powerChanged, this, &PowerWatch::powerChanged);
}

std::optional<bool> PowerWatch::switchOf(const QString &text)
{
    return PadFeedback::switchOf(text);
}

void PowerWatch::setEnabled(bool enabled)
{
    enabled_ = enabled;
    pump_.setPowerShown(enabled);
}

void PowerWatch::powerChanged(const Pad *pad)
{
    if (!enabled_ || !pad || !pad->power())
        return;
    const quint32 id = pad->instanceId();
    const PadPower &power = *pad->power();
    const PadPower::Charge charge = power.charge();
    const auto known = warned_.constFind(id);
    // Only a controller without an entry is connected, so its removal is hooked up once. The id is
    // captured because the pad itself is already being destroyed when the signal comes.
    if (known == warned_.constEnd())
        connect(pad, &QObject::destroyed, this, [this, id] { warned_.remove(id); });
    // Copied out here, since the insert below can invalidate the iterator.
    const PadPower::Charge before = known == warned_.constEnd() ? PadPower::Charge::Fine : *known;
    // Warned at most once per step down; only getting back to fine starts over.
    if (charge == PadPower::Charge::Fine || int(charge) > int(before))
        warned_.insert(id, charge);
    // A level that wavers stays quiet: after low and almost empty, a return to low logs nothing,
    // and neither does almost empty again.
    if (int(charge) <= int(before))
        return;
    const QString who = QString::number(id);
    const QString percent = QString::number(power.percent());
    if (charge == PadPower::Charge::AlmostEmpty) {
        emit log(tr("[%1] : Controller %2 [%3] battery almost empty: %4%")
                     .arg(who, pad->ctrlId(), pad->name(), percent),
                 almostEmptyColour);
        feedback_.batteryAlmostEmpty(id);
        return;
    }
    emit log(tr("[%1] : Controller %2 [%3] battery low: %4%")
                 .arg(who, pad->ctrlId(), pad->name(), percent),
             lowColour);
}
