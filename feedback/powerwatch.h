#pragma once

#include "input/padpower.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <optional>

class Pad;
class PadFeedback;
class SDL3c;

// PAD_POWER on: each controller's caption shows how it is powered, and a battery running low is
// said in the log before the pad dies mid-move: once in orange at or below 20%, once in red at or
// below 5% (then, with PAD_FEEDBACK on, the pad rumbles long). A pad whose level climbs back
// above 20%, or that gets onto a cable, is warned again when it falls. Off (the default), the
// captions and the log stay as they were.
class PowerWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr QColor lowColour {204, 102, 0};
    static constexpr QColor almostEmptyColour {255, 0, 0};

    // Both must outlive the watch.
    PowerWatch(SDL3c &pump, PadFeedback &feedback, QObject *parent = nullptr);

    // The value of PAD_POWER: "on" or "off" in any case, blanks around it ignored; none for
    // anything else.
    [[nodiscard]] static std::optional<bool> switchOf(const QString &text);

    // Before the pump starts: the captions of controllers that connect later show their power.
    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return enabled_; }

signals:
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));

private:
    void powerChanged(const Pad *pad);

    SDL3c &pump_;
    PadFeedback &feedback_;
    bool enabled_ = false;
    // The worst warning each connected pad has had since it was last fine.
    QHash<quint32, PadPower::Charge> warned_;
};
