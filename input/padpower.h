#pragma once

#include <QCoreApplication>
#include <QString>

// What a controller says of its power: how it is linked, where its power comes from and how
// full its battery is. SDL reports all three for some controllers and none for others; what it
// leaves unknown is told from the rest where it can be (a pad on its battery is wireless, one on
// a cable is wired).
class PadPower
{
    Q_DECLARE_TR_FUNCTIONS(PadPower)

public:
    enum class Link { Unknown, Wired, Wireless };
    // SDL's power states: on its battery, charging, charged, plugged in without a battery.
    enum class Source { Unknown, Battery, Charging, Charged, Cable };
    // Only a pad on its battery can run out; a cable keeps it going whatever the level.
    enum class Charge { Fine, Low, AlmostEmpty };

    static constexpr int lowPercent = 20;
    static constexpr int almostEmptyPercent = 5;

    PadPower() = default;
    // `percent` outside 0..100 is an unknown level.
    PadPower(Link link, Source source, int percent);

    [[nodiscard]] Link link() const;
    [[nodiscard]] Source source() const { return source_; }
    // 0 to 100, or -1 when the controller does not say.
    [[nodiscard]] int percent() const { return percent_; }
    [[nodiscard]] Charge charge() const;
    // What the caption says: "wired", "wireless, battery 19%", "power unknown", ...
    [[nodiscard]] QString text() const;

    bool operator==(const PadPower &other) const;
    bool operator!=(const PadPower &other) const { return !(*this == other); }

private:
    Link link_ = Link::Unknown;
    Source source_ = Source::Unknown;
    int percent_ = -1;
};
