/*
 * Owns the connected controllers and routes SDL's input and power readings to them by instance id.
 * Connecting opens the SDL handle, reads the name and details, picks a controller id from the
 * catalogue and hands everything to a new Pad, which then owns the handle. A pad keeps the
 * catalogue and id it was built with, so setCatalogues() has to come before addPad(), or be
 * followed by rebuild().
 */
#include "pads.h"

#include "axis.h"
#include "button.h"
#include "mapping/controllercatalogue.h"
#include "pad.h"

#include <QStringList>
#include <SDL3/SDL_gamepad.h>
#include <algorithm>

namespace {

// The details a CONTROLLER line's second pattern is matched against.
QString infoString(SDL_Gamepad *gamepad)
{
    // The order is fixed, since patterns match the joined text. The serial comes last; when SDL
    // has none, the text ends in the separator.
    return QStringList {QString::number(int(SDL_GetGamepadType(gamepad))),
                        QString::number(SDL_GetGamepadPlayerIndex(gamepad)),
                        QString::number(SDL_GetGamepadVendor(gamepad)),
                        QString::number(SDL_GetGamepadProduct(gamepad)),
                        QString::number(SDL_GetGamepadProductVersion(gamepad)),
                        QString::number(SDL_GetGamepadFirmwareVersion(gamepad)),
                        QString::fromUtf8(SDL_GetGamepadSerial(gamepad))}
        .join(QStringLiteral(", "));
}

PadPower::Source sourceOf(int sdlPowerState)
{
    switch (sdlPowerState) {
    case SDL_POWERSTATE_ON_BATTERY:
        return PadPower::Source::Battery;
    case SDL_POWERSTATE_CHARGING:
        return PadPower::Source::Charging;
    case SDL_POWERSTATE_CHARGED:
        return PadPower::Source::Charged;
    case SDL_POWERSTATE_NO_BATTERY:
        return PadPower::Source::Cable;
    default:
        return PadPower::Source::Unknown;
    }
}

PadPower::Link linkOf(SDL_Gamepad *gamepad)
{
    // A pad whose handle was closed or taken has a null gamepad, which counts as an unknown link.
    switch (gamepad ? SDL_GetGamepadConnectionState(gamepad) : SDL_JOYSTICK_CONNECTION_INVALID) {
    case SDL_JOYSTICK_CONNECTION_WIRED:
        return PadPower::Link::Wired;
    case SDL_JOYSTICK_CONNECTION_WIRELESS:
        return PadPower::Link::Wireless;
    default:
        return PadPower::Link::Unknown;
    }
}

} // namespace

Pads::Pads(QObject *parent)
    : QObject(parent)
{
}

Pads::~Pads()
{
    // The panels may still sit in the main window's layout; let the event loop take them down.
    for (auto &pad : pads_)
        pad.release()->deleteLater();
}

void Pads::setCatalogues(const ControllerCatalogue *controllers, const ButtonCatalogue *buttons)
{
    controllers_ = controllers;
    buttons_ = buttons;
}

bool Pads::addPad(quint32 instanceId, qint64 time)
{
    // SDL reports one attached controller twice; a second pad would double its panel and ids.
    if (find(instanceId))
        return false;
    SDL_Gamepad *gamepad = SDL_OpenGamepad(instanceId);
    if (!gamepad)
        return false;
    const QString name = QString::fromUtf8(SDL_GetGamepadName(gamepad));
    const QString info = infoString(gamepad);
    // The id is chosen before the pad joins the list, so the pad cannot block its own match.
    pads_.emplace_back(std::make_unique<Pad>(instanceId, gamepad, time, name, info,
                                             chooseCtrlId(name, info), buttons_));
    return true;
}

QString Pads::chooseCtrlId(const QString &name, const QString &info) const
{
    // Entries are tried in catalogue order, skipping ids already held by a listed pad. With two
    // matching entries A and B, three identical controllers get A, B and "No Match"; that last id
    // can be shared.
    if (controllers_) {
        for (const ControllerEntry &entry : controllers_->entries()) {
            if (!entry.matches(name, info))
                continue;
            const bool taken = std::any_of(pads_.cbegin(), pads_.cend(), [&entry](const auto &pad) {
                return pad->ctrlId() == entry.id;
            });
            if (!taken)
                return entry.id;
        }
    }
    return QStringLiteral("No Match");
}

bool Pads::removePad(quint32 instanceId)
{
    const auto found = std::find_if(pads_.begin(), pads_.end(), [instanceId](const auto &pad) {
        return pad->instanceId() == instanceId;
    });
    if (found == pads_.end())
        return false;
    // Deletes the pad at once, closing its SDL handle, so pointers obtained from find() or at()
    // dangle afterwards. Its widgets follow through deleteLater().
    pads_.erase(found);
    return true;
}

void Pads::rebuild(qint64 time)
{
    // Emptying the list first frees all controller ids, so chooseCtrlId() sees only pads already
    // rebuilt. The old pads live until the function ends, but takeGamepad() has left them no
    // handle to close.
    std::vector<std::unique_ptr<Pad>> old = std::move(pads_);
    pads_.clear();
    for (const auto &pad : old) {
        auto rebuilt
            = std::make_unique<Pad>(pad->instanceId(), pad->takeGamepad(), time, pad->name(),
                                    pad->info(), chooseCtrlId(pad->name(), pad->info()), buttons_);
        // SDL reports only changes, so a button held down now would read as released without this
        // replay. It also sets the last changed element: axes go first, then buttons, so the
        // highest-indexed pressed button wins if there is one.
        for (int i = 0; i < SDL_GAMEPAD_AXIS_COUNT; ++i) {
            if (const Axis *axis = pad->axis(i))
                rebuilt->updateAxis(i, axis->value(), time);
        }
        for (int i = 0; i < SDL_GAMEPAD_BUTTON_COUNT; ++i) {
            if (const Button *button = pad->button(i))
                rebuilt->updateButton(i, button->value() > 0.5, time);
        }
        pads_.push_back(std::move(rebuilt));
    }
}

QList<quint32> Pads::instanceIds() const
{
    QList<quint32> ids;
    for (const auto &pad : pads_)
        ids.append(pad->instanceId());
    return ids;
}

Pad *Pads::find(quint32 instanceId) const
{
    for (const auto &pad : pads_) {
        if (pad->instanceId() == instanceId)
            return pad.get();
    }
    return nullptr;
}

bool Pads::updateAxis(quint32 instanceId, int index, double value, qint64 time)
{
    Pad *pad = find(instanceId);
    return pad && pad->updateAxis(index, value, time);
}

bool Pads::updateButton(quint32 instanceId, int index, bool pressed, qint64 time)
{
    Pad *pad = find(instanceId);
    return pad && pad->updateButton(index, pressed, time);
}

bool Pads::updatePower(quint32 instanceId, int sdlPowerState, int percent)
{
    Pad *pad = find(instanceId);
    if (!pad || !powerShown_)
        return false;
    const PadPower power(linkOf(pad->gamepad()), sourceOf(sdlPowerState), percent);
    // A pad with no power yet holds an empty optional, which equals no reading, so the first one
    // is shown and signalled even when it is unknown.
    if (pad->power() == power)
        return false;
    // Set before the signal, so that directly connected slots already find the new power in the
    // pad.
    pad->setPower(power);
    emit powerChanged(pad);
    return true;
}

bool Pads::readPower(quint32 instanceId)
{
    const Pad *pad = find(instanceId);
    if (!pad || !pad->gamepad())
        return false;
    // Stays an unknown level unless SDL writes a percentage.
    int percent = -1;
    const SDL_PowerState state = SDL_GetGamepadPowerInfo(pad->gamepad(), &percent);
    return updatePower(instanceId, state, percent);
}

void Pads::closeGamepads()
{
    // Each pad also clears its handle, so its destructor does not close it a second time.
    for (auto &pad : pads_)
        pad->closeGamepad();
}
