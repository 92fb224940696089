/*
 * Reduces a controller's reported link, power source and battery percentage to a link, a warning
 * level and a caption. The constructor folds every out-of-range percentage into -1, so later code
 * tests only the sign, and text() builds on link(), which fills an unknown link from the source.
 */
#include "padpower.h"

#include <QStringList>

PadPower::PadPower(Link link, Source source, int percent)
    : link_(link)
    , source_(source)
    , percent_(percent >= 0 && percent <= 100 ? percent : -1)
{
}

PadPower::Link PadPower::link() const
{
    if (link_ != Link::Unknown)
        return link_;
    switch (source_) {
    case Source::Battery:
        return Link::Wireless;
    case Source::Charging:
    case Source::Charged:
    case Source::Cable:
        return Link::Wired;
    case Source::Unknown:
        break;
    }
    return Link::Unknown;
}

PadPower::Charge PadPower::charge() const
{
    // Without the sign test, an unknown level of -1 would pass the comparison below as almost
    // empty.
    if (source_ != Source::Battery || percent_ < 0)
        return Charge::Fine;
    // The smaller limit goes first: 5 gives AlmostEmpty, 6 and 20 give Low, 21 gives Fine.
    if (percent_ <= almostEmptyPercent)
        return Charge::AlmostEmpty;
    return percent_ <= lowPercent ? Charge::Low : Charge::Fine;
}

QString PadPower::text() const
{
    QStringList parts;
    switch (link()) {
    case Link::Wired:
        parts.append(tr("wired"));
        break;
    case Link::Wireless:
        parts.append(tr("wireless"));
        break;
    case Link::Unknown:
        break;
    }
    switch (source_) {
    case Source::Battery:
        parts.append(percent_ >= 0 ? tr("battery %1%").arg(percent_) : tr("battery level unknown"));
        break;
    case Source::Charging:
        parts.append(percent_ >= 0 ? tr("charging, %1%").arg(percent_) : tr("charging"));
        break;
    case Source::Charged:
        parts.append(tr("battery full"));
        break;
    // An unknown link was already inferred as wired above, so the list is not empty here.
    case Source::Cable:
        break;
    case Source::Unknown:
        // A wireless pad runs on a battery, whether or not it says how full.
        if (link() == Link::Wireless)
            parts.append(tr("battery level unknown"));
        break;
    }
    return parts.isEmpty() ? tr("power unknown") : parts.join(QStringLiteral(", "));
}

bool PadPower::operator==(const PadPower &other) const
{
    // Compares the fields as stored, not the link that link() infers.
    return link_ == other.link_ && source_ == other.source_ && percent_ == other.percent_;
}
