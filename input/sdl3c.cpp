#include "sdl3c.h"

#include "app/framepacer.h"

#include <QFrame>
#include <SDL3/SDL.h>

SDL3c::SDL3c(QObject *parent)
    : QObject(parent)
{
    // A failed initialisation only means that no controller events will ever come.
    SDL_Init(SDL_INIT_GAMEPAD);
    clock_.start();
    connect(&pollClock_, &PollClock::tick, this, &SDL3c::procSDLEvents);
}

SDL3c::~SDL3c()
{
    pollClock_.stop();
    if (pacer_)
        pacer_->setFollowPolls(false);
    // The controllers are deleted later, when SDL is gone and has freed their handles.
    pads_.closeGamepads();
    SDL_Quit();
}

void SDL3c::setCatalogues(const ControllerCatalogue &controllers, const ButtonCatalogue &buttons)
{
    controllers_ = &controllers;
    buttons_ = &buttons;
    pads_.setCatalogues(controllers_, buttons_);
}

std::optional<int> SDL3c::pollIntervalOf(const QString &text)
{
    bool ok = false;
    const int ms = text.toInt(&ok, 10);
    if (!ok || ms < 1 || ms > defaultPollInterval)
        return std::nullopt;
    return ms;
}

void SDL3c::setPollInterval(int ms)
{
    pollInterval_ = ms;
    pollClock_.setInterval(ms);
    if (pollClock_.isActive())
        paceFrames();
}

void SDL3c::paceFrames()
{
    pacer_ = &FramePacer::instance();
    pacer_->setFollowPolls(pollInterval_ <= FramePacer::longestFollowedPoll);
}

void SDL3c::start()
{
    // The poll interval is the floor of the delay from a press to its command.
    pollClock_.setInterval(pollInterval_);
    pollClock_.start();
    paceFrames();
}

void SDL3c::procSDLEvents()
{
    bool changed = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
            const double value = float(event.gaxis.value) / 32767.0f;
            const SDL_JoystickID id = event.gaxis.which;
            if (pads_.updateAxis(id, event.gaxis.axis, value, clock_.elapsed())) {
                changed = true;
                emit axisChanged();
                emit statChanged(pads_.find(id));
            }
            break;
        }
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        case SDL_EVENT_GAMEPAD_BUTTON_UP: {
            const bool pressed = event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN;
            const SDL_JoystickID id = event.gbutton.which;
            if (pads_.updateButton(id, event.gbutton.button, pressed, clock_.elapsed())) {
                changed = true;
                emit buttonChanged();
                emit statChanged(pads_.find(id));
            }
            break;
        }
        case SDL_EVENT_GAMEPAD_ADDED: {
            const SDL_JoystickID id = event.gdevice.which;
            if (pads_.addPad(id, clock_.elapsed())) {
                const Pad *pad = pads_.find(id);
                emit padConnected(pad->frame());
                emit log(
                    tr("[%1] : Controller [%2] Connected").arg(QString::number(id), pad->name()));
            }
            break;
        }
        case SDL_EVENT_GAMEPAD_REMOVED: {
            const SDL_JoystickID id = event.gdevice.which;
            if (pads_.removePad(id)) {
                emit padDisconnected();
                emit log(tr("[%1] : Controller Disconnected").arg(QString::number(id)));
            }
            break;
        }
        case SDL_EVENT_QUIT:
            emit quitSignalReceived();
            break;
        default:
            break;
        }
    }
    if (pacer_)
        pacer_->polled(changed);
}
