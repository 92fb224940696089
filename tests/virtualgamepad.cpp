/*
 * Attaches a simulated gamepad to SDL, lets a test drive it and records the rumble and light calls
 * SDL sends back. The constructor sorts the shape's axes and buttons; from then on a position in
 * those lists is the joystick element number that the mapping and the setters use. Input set with
 * setAxis or setButton reaches the code under test through pump(), and recorded calls come in
 * through static callbacks into lists guarded by callsMutex_.
 */
#include "virtualgamepad.h"

#include "input/pad.h"
#include "input/sdl3c.h"

#include <QMetaObject>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <SDL3/SDL.h>
#include <algorithm>

namespace {

// Bit n stands for SDL index n, so {0, 1, 3} gives 1 + 2 + 8 = 11. Indices must lie within 0..31,
// since a longer shift of a 32-bit value is undefined.
quint32 maskOf(const QList<int> &indices)
{
    quint32 mask = 0;
    for (int index : indices)
        mask |= 1u << index;
    return mask;
}

} // namespace

// SDL keeps the mapping it made for the first controller with a given name, vendor and product and
// hands it to every later one; this one's own shape replaces it.
void VirtualGamepad::replaceMapping(const QString &name) const
{
    char guid[33] = {};
    SDL_GUIDToString(SDL_GetJoystickGUIDForID(instanceId_), guid, int(sizeof guid));
    // Commas separate the fields of a mapping, so one inside the name would shift all that
    // follows: "A,B" becomes "A B".
    QStringList fields
        = {QString::fromLatin1(guid), QString(name).replace(QLatin1Char(','), QLatin1Char(' '))};
    // With buttons 0, 1 and 3, SDL's name for button 3 is paired with b2, its position in the
    // sorted list, because the joystick has just the elements b0 to b2.
    for (qsizetype position = 0; position < buttons_.size(); ++position) {
        fields.append(QStringLiteral("%1:b%2")
                          .arg(QString::fromUtf8(SDL_GetGamepadStringForButton(
                              SDL_GamepadButton(buttons_.at(position)))))
                          .arg(position));
    }
    for (qsizetype position = 0; position < axes_.size(); ++position) {
        fields.append(QStringLiteral("%1:a%2")
                          .arg(QString::fromUtf8(
                              SDL_GetGamepadStringForAxis(SDL_GamepadAxis(axes_.at(position)))))
                          .arg(position));
    }
    SDL_AddGamepadMapping((fields.join(QLatin1Char(',')) + QLatin1Char(',')).toUtf8().constData());
}

VirtualGamepad::VirtualGamepad(const Shape &shape)
    : axes_(shape.axes)
    , buttons_(shape.buttons)
{
    // SDL numbers a virtual gamepad's joystick elements in the order of its masks.
    std::sort(axes_.begin(), axes_.end());
    std::sort(buttons_.begin(), buttons_.end());
    // Holds the bytes desc.name points to, so it must live until the attach call.
    const QByteArray name = shape.name.toUtf8();
    SDL_VirtualJoystickDesc desc;
    // Clears the struct and sets its version, so a callback not assigned below stays null and SDL
    // sees no such capability.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.vendor_id = shape.vendor;
    desc.product_id = shape.product;
    desc.naxes = Uint16(axes_.size());
    desc.nbuttons = Uint16(buttons_.size());
    desc.axis_mask = maskOf(axes_);
    desc.button_mask = maskOf(buttons_);
    desc.name = name.constData();
    desc.userdata = this;
    if (shape.rumble)
        desc.Rumble = &VirtualGamepad::takeRumble;
    if (shape.light)
        desc.SetLED = &VirtualGamepad::takeLight;
    // Started before attaching, so that a rumble callback finds the clock running.
    clock_.start();
    instanceId_ = SDL_AttachVirtualJoystick(&desc);
    if (instanceId_)
        replaceMapping(shape.name);
}

VirtualGamepad::VirtualGamepad()
    : VirtualGamepad(Shape())
{
}

VirtualGamepad::VirtualGamepad(const QString &name)
    : VirtualGamepad([&name] {
        Shape shape;
        shape.name = name;
        return shape;
    }())
{
}

VirtualGamepad::~VirtualGamepad()
{
    detach();
}

bool VirtualGamepad::setAxis(int axis, qint16 value)
{
    SDL_Joystick *joystick = SDL_GetJoystickFromID(instanceId_);
    // With axes {0, 1, 4}, axis 4 is element 2, while axis 2 gives -1 and so false.
    const auto position = axes_.indexOf(axis);
    return joystick && position >= 0
        && SDL_SetJoystickVirtualAxis(joystick, int(position), Sint16(value));
}

bool VirtualGamepad::setButton(int button, bool down)
{
    SDL_Joystick *joystick = SDL_GetJoystickFromID(instanceId_);
    const auto position = buttons_.indexOf(button);
    return joystick && position >= 0 && SDL_SetJoystickVirtualButton(joystick, int(position), down);
}

bool VirtualGamepad::detach()
{
    if (!isAttached())
        return false;
    const bool detached = SDL_DetachVirtualJoystick(instanceId_);
    // Cleared even when SDL refuses, so isAttached() turns false either way and a second call does
    // nothing.
    instanceId_ = 0;
    return detached;
}

bool VirtualGamepad::takeRumble(void *userdata, quint16 low, quint16 high)
{
    // The constructor passed `this` as userdata, so the object must stay at its address while
    // attached.
    auto *pad = static_cast<VirtualGamepad *>(userdata);
    const QMutexLocker locker(&pad->callsMutex_);
    pad->rumbles_.append({low, high, pad->clock_.elapsed()});
    return true;
}

bool VirtualGamepad::takeLight(void *userdata, quint8 red, quint8 green, quint8 blue)
{
    auto *pad = static_cast<VirtualGamepad *>(userdata);
    const QMutexLocker locker(&pad->callsMutex_);
    pad->lights_.append(QColor(red, green, blue));
    return true;
}

QList<VirtualGamepad::Rumble> VirtualGamepad::rumbles() const
{
    // The copy is made under the lock, so a caller can go through it while SDL appends more.
    const QMutexLocker locker(&callsMutex_);
    return rumbles_;
}

QList<VirtualGamepad::Rumble> VirtualGamepad::startedRumbles() const
{
    QList<Rumble> calls = rumbles();
    // Works on the copy: {0, 0} goes, {0, 500} stays, and the record itself is unchanged.
    calls.removeIf([](const Rumble &call) { return call.low == 0 && call.high == 0; });
    return calls;
}

Pad *VirtualGamepad::openedBy(SDL3c &pump) const
{
    if (!isAttached())
        return nullptr;
    Pad *opened = nullptr;
    // Each try polls once and looks the pad up by instance id, so other controllers are not
    // mistaken for this one; the wait ends at qWaitFor's default timeout.
    const bool found = QTest::qWaitFor([&] {
        VirtualGamepad::pump(pump);
        opened = pump.pads().find(instanceId_);
        return opened != nullptr;
    });
    return found ? opened : nullptr;
}

QList<QColor> VirtualGamepad::lights() const
{
    const QMutexLocker locker(&callsMutex_);
    return lights_;
}

void VirtualGamepad::setHeadlessHints()
{
    SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
    SDL_SetHint(SDL_HINT_HIDAPI_UDEV, "0");
    SDL_SetHint("SDL_JOYSTICK_DISABLE_UDEV", "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Ctrl+C should stop a test run, not become SDL's quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

void VirtualGamepad::pump(QObject &sdl3c)
{
    // Polling from a thread of its own, the pump reads the queue without pumping it; pumped here,
    // the queue holds every change made so far whichever way the pump polls.
    SDL_PumpEvents();
    // The slot is found by its name, so renaming it breaks this at run time, not at compile time.
    // The direct call finishes the draining before pump() returns.
    QMetaObject::invokeMethod(&sdl3c, "procSDLEvents", Qt::DirectConnection);
}
