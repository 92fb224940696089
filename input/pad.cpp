#include "pad.h"

#include "axis.h"
#include "button.h"
#include "mapping/buttonentry.h"
#include "mapping/condition.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <SDL3/SDL_gamepad.h>

namespace {

QFrame *makeFrame()
{
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

} // namespace

Pad::Pad(quint32 instanceId, SDL_Gamepad *gamepad, qint64 time, const QString &name,
         const QString &info, const QString &ctrlId, const ButtonCatalogue *catalogue,
         QObject *parent)
    : QObject(parent)
    , name_(name)
    , info_(info)
    , ctrlId_(ctrlId)
    , instanceId_(instanceId)
    , gamepad_(gamepad)
    , catalogue_(catalogue)
{
    // All three at once, so that a '%' in an id or a name is shown as written.
    captionText_ = QStringLiteral("%1 (%2 : %3)").arg(ctrlId_, name_, info_);
    caption_ = new QLabel(captionText_);
    // Names come from the configuration and the controller: shown as written, never as markup.
    caption_->setTextFormat(Qt::PlainText);

    // The caption heads the panel: which CONTROLLER line took the controller, and SDL's name.
    QFont captionFont = caption_->font();
    captionFont.setBold(true);
    caption_->setFont(captionFont);
    // As markup, with the names escaped: a tooltip would take a name that looks like markup
    // as markup.
    captionToolTip_
        = tr("Controller id %1 (from the CONTROLLER lines); SDL's name: %2; details: %3")
              .arg(ctrlId_.toHtmlEscaped(), name_.toHtmlEscaped(), info_.toHtmlEscaped());
    caption_->setToolTip(QStringLiteral("<p>%1</p>").arg(captionToolTip_));

    frame_ = makeFrame();
    frame_->setAccessibleName(tr("Controller %1: %2").arg(ctrlId_, name_));
    frameGrid_ = new QGridLayout(frame_);
    axesFrame_ = makeFrame();
    axesGrid_ = new QGridLayout(axesFrame_);
    buttonsFrame_ = makeFrame();
    buttonsGrid_ = new QGridLayout(buttonsFrame_);
    frameGrid_->addWidget(caption_, 0, 0);
    frameGrid_->addWidget(axesFrame_, 1, 0);
    frameGrid_->addWidget(buttonsFrame_, 2, 0);

    if (gamepad_) {
        // Grid rows are the SDL indices, so the rows of all panels line up.
        for (int i = 0; i < SDL_GAMEPAD_AXIS_COUNT; ++i) {
            const auto sdlAxis = SDL_GamepadAxis(i);
            if (!SDL_GamepadHasAxis(gamepad_, sdlAxis))
                continue;
            const QString axisName = QString::fromUtf8(SDL_GetGamepadStringForAxis(sdlAxis));
            auto &axis = axes_.emplace_back(new Axis(i, axisName, time, catalogue_));
            placeElement(axesGrid_, *axis, axis->valueLabel());
        }
        for (int i = 0; i < SDL_GAMEPAD_BUTTON_COUNT; ++i) {
            const auto sdlButton = SDL_GamepadButton(i);
            if (!SDL_GamepadHasButton(gamepad_, sdlButton))
                continue;
            const QString buttonName = QString::fromUtf8(SDL_GetGamepadStringForButton(sdlButton));
            auto &button = buttons_.emplace_back(new Button(i, buttonName, time, catalogue_));
            placeElement(buttonsGrid_, *button, button->valueLabel());
        }
    }
}

Pad::~Pad()
{
    closeGamepad();
    axes_.clear();
    buttons_.clear();
    // Deleting frame_ also deletes the widgets and layouts inside it, so when its window went
    // first these pointers are already null and are skipped.
    for (QObject *object : std::initializer_list<QObject *> {
             caption_, frameGrid_, axesGrid_, buttonsGrid_, axesFrame_, buttonsFrame_, frame_}) {
        if (object)
            object->deleteLater();
    }
}

void Pad::setPower(const PadPower &power)
{
    power_ = power;
    if (!caption_)
        return;
    const QString text = power.text();
    caption_->setText(QStringLiteral("%1 \u2014 %2").arg(captionText_, text));
    const QString said = tr("Power: %1").arg(text);
    caption_->setToolTip(
        QStringLiteral("<p>%1</p><p>%2</p>").arg(captionToolTip_, said.toHtmlEscaped()));
    // A screen reader reads the caption's text as its name, and this as what it is about.
    caption_->setAccessibleDescription(said);
}

void Pad::placeElement(QGridLayout *grid, const Elem &elem, QLabel *valueLabel)
{
    // One row per element: name, display text, value, interval. The value label is passed in by
    // the caller, which takes it from the concrete Axis or Button.
    const int row = elem.index();
    elem.nameLabel()->setTextFormat(Qt::PlainText);
    elem.displayLabel()->setTextFormat(Qt::PlainText);
    grid->addWidget(elem.nameLabel(), row, 0);
    grid->addWidget(elem.displayLabel(), row, 1);
    // These two are reading labels, held at a fixed size; aligned as a label aligns its own text,
    // they show it where a label filling the cell would.
    grid->addWidget(valueLabel, row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(elem.intervalLabel(), row, 3, Qt::AlignLeft | Qt::AlignVCenter);
}

void Pad::closeGamepad()
{
    // Clearing the pointer makes a second call harmless, which matters because the destructor
    // calls this again after an early close.
    if (gamepad_) {
        SDL_CloseGamepad(gamepad_);
        gamepad_ = nullptr;
    }
}

bool Pad::canRumble() const
{
    return gamepad_
        && SDL_GetBooleanProperty(SDL_GetGamepadProperties(gamepad_),
                                  SDL_PROP_GAMEPAD_CAP_RUMBLE_BOOLEAN, false);
}

bool Pad::hasLight() const
{
    return gamepad_
        && SDL_GetBooleanProperty(SDL_GetGamepadProperties(gamepad_),
                                  SDL_PROP_GAMEPAD_CAP_RGB_LED_BOOLEAN, false);
}

bool Pad::rumble(quint16 low, quint16 high, std::chrono::milliseconds duration)
{
    return canRumble() && SDL_RumbleGamepad(gamepad_, low, high, Uint32(duration.count()));
}

bool Pad::setLight(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return hasLight()
        && SDL_SetGamepadLED(gamepad_, Uint8(rgb.red()), Uint8(rgb.green()), Uint8(rgb.blue()));
}

bool Pad::updateAxis(int index, double value, qint64 time)
{
    for (std::size_t position = 0; position < axes_.size(); ++position) {
        Axis &axis = *axes_[position];
        if (axis.index() != index)
            continue;
        // A reading that stays inside the dead zone is no change at all.
        const double v = axis.snapped(value);
        // A NaN never equals anything, so it always counts as a change.
        if (axis.value() == v)
            return false;
        axis.setValue(v);
        axis.setTime(time);
        lastIsAxis_ = true;
        // The position in the vector, not the SDL index; lastChangedElem() subscripts with it. It
        // stays valid because elements are neither added nor removed between construction and
        // destruction.
        lastPosition_ = int(position);
        // Read back from the axis, so that lastChangedValue() reports what the element holds after
        // snapping rather than the raw reading.
        lastValue_ = axis.value();
        return true;
    }
    return false;
}

bool Pad::updateButton(int index, bool pressed, qint64 time)
{
    for (std::size_t position = 0; position < buttons_.size(); ++position) {
        Button &button = *buttons_[position];
        if (button.index() != index)
            continue;
        // A repeated state leaves the change time and the last-change record alone, so a second
        // "down" in a row does not restart the interval.
        if (button.pressed() == pressed)
            return false;
        button.setValue(pressed);
        button.setTime(time);
        lastIsAxis_ = false;
        lastPosition_ = int(position);
        lastValue_ = button.value();
        return true;
    }
    return false;
}

const ButtonEntry *Pad::lastChangedElem() const
{
    if (lastPosition_ < 0)
        return nullptr;
    const auto position = std::size_t(lastPosition_);
    // The flag picks the vector that the position belongs to. The bounds check covers a pad
    // without elements of that kind, where even the initial position 0 is out of range.
    if (lastIsAxis_)
        return position < axes_.size() ? axes_[position]->entry() : nullptr;
    return position < buttons_.size() ? buttons_[position]->entry() : nullptr;
}

// A matching id whose condition fails does not end the search. If two elements share an id and
// read 0.0 and 1.0, the second can still satisfy the condition, whereas valueOf() would stop at
// the first and give 0.0.
bool Pad::meets(const QString &name, int type, double threshold) const
{
    for (const auto &axis : axes_) {
        if (axis->id() == name && conditionHolds(type, axis->value(), threshold))
            return true;
    }
    for (const auto &button : buttons_) {
        if (button->id() == name && conditionHolds(type, button->value(), threshold))
            return true;
    }
    return false;
}

// The empty result keeps a missing element distinct from one that rests at 0.0.
std::optional<double> Pad::valueOf(const QString &name) const
{
    for (const auto &axis : axes_) {
        if (axis->id() == name)
            return axis->value();
    }
    for (const auto &button : buttons_) {
        if (button->id() == name)
            return button->value();
    }
    return std::nullopt;
}

const Axis *Pad::axis(int index) const
{
    for (const auto &axis : axes_) {
        if (axis->index() == index)
            return axis.get();
    }
    return nullptr;
}

const Button *Pad::button(int index) const
{
    for (const auto &button : buttons_) {
        if (button->index() == index)
            return button.get();
    }
    return nullptr;
}
