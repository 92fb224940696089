/*
 * Drains SDL's event queue, passes controller events to the model in Pads, and emits signals for
 * what the model reports as changed. Construction starts SDL and the clock, but nothing polls
 * until start(), which picks the timer or the poll thread; both lead to procSDLEvents(). Each
 * drain ends by telling the frame pacer whether an axis or button changed, and quietPoll() reports
 * a poll without a change. The destructor ends polling first, then closes the controllers, then
 * quits SDL.
 */
#include "sdl3c.h"

#include "app/framepacer.h"

#include <QFrame>
#include <SDL3/SDL.h>
#include <utility>

namespace {

bool initGamepads()
{
    return SDL_Init(SDL_INIT_GAMEPAD);
}

SDL3c::Initialiser initialiser = initGamepads;

} // namespace

void SDL3c::setInitialiser(Initialiser init)
{
    // A null pointer brings SDL_Init back. Only the constructor calls the initialiser, so a change
    // reaches pumps built later, not an existing one.
    initialiser = init ? init : initGamepads;
}

SDL3c::SDL3c(QObject *parent)
    : QObject(parent)
{
    // Termination, interrupt and hang-up are the program's to handle (they stop moving things
    // first), not turned into a quit event behind its back.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The program goes on without controllers; nobody listens yet, so start() says it.
    if (!initialiser()) {
        initError_ = QString::fromUtf8(SDL_GetError());
        // To start(), an empty initError_ means that SDL came up, so a failure without a message
        // needs a text of its own or it would go unreported.
        if (initError_.isEmpty())
            initError_ = QStringLiteral("no reason given");
    }
    clock_.start();
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SDL3c::procSDLEvents);
    // Both come from the poll thread, and are handled here on the GUI thread.
    connect(&pollThread_, &PollThread::eventsWaiting, this, &SDL3c::procSDLEvents);
    connect(&pollThread_, &PollThread::quietPoll, this, &SDL3c::quietPoll);
}

SDL3c::~SDL3c()
{
    timer_.stop();
    // No poll may run once SDL is gone.
    pollThread_.stop();
    // Null when start() was never called or the pacer was destroyed first.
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

void SDL3c::setBurstHandlers(std::function<void()> begins, std::function<void()> ends)
{
    burstBegins_ = std::move(begins);
    burstEnds_ = std::move(ends);
}

std::optional<int> SDL3c::pollIntervalOf(const QString &text)
{
    return PollInterval::parse(text);
}

void SDL3c::setPollInterval(int ms)
{
    pollInterval_ = ms;
    // start() also moves polling between timer and thread: going from 10 to 4 with pollsFromThread
    // set stops the timer and starts the thread. When nothing polls, the value waits for the next
    // start().
    if (isPolling())
        start();
}

int SDL3c::runningInterval() const
{
    if (pollThread_.isRunning())
        return pollThread_.interval();
    return timer_.isActive() ? timer_.interval() : 0;
}

// The poll interval is the floor of the delay from a press to its command.
void SDL3c::start()
{
    // Emptying initError_ as it is read keeps the message to the first call; setPollInterval()
    // comes through here too.
    if (const QString error = std::exchange(initError_, QString()); !error.isEmpty())
        emit log(tr("SDL could not be started, no controller will be seen: %1").arg(error),
                 QColor(255, 0, 0));
    const bool threaded = pollsFromThread && pollInterval_ <= longestThreadedPoll;
    if (threaded) {
        timer_.stop();
        pollThread_.setInterval(pollInterval_);
        if (!pollThread_.isRunning())
            pollThread_.start();
    } else {
        pollThread_.stop();
        timer_.start(pollInterval_);
    }
    pacer_ = &FramePacer::instance();
    // start() may run many times, and a second connection would call pacerWaits() twice for one
    // signal.
    connect(pacer_, &FramePacer::waitsForPoll, this, &SDL3c::pacerWaits, Qt::UniqueConnection);
    pacer_->setFollowPolls(threaded);
}

void SDL3c::rematchPads()
{
    // Counted before the rebuild, so that the padDisconnected signals match the old controllers
    // whatever number the rebuild leaves.
    const int count = pads_.count();
    pads_.rebuild(clock_.elapsed());
    for (int i = 0; i < count; ++i)
        emit padDisconnected();
    for (const quint32 id : pads_.instanceIds()) {
        emit padConnected(pads_.find(id)->frame());
        pads_.readPower(id);
    }
}

void SDL3c::pacerWaits(int ms)
{
    if (pollThread_.isRunning())
        pollThread_.wakeAtQuietPoll(ms);
}

void SDL3c::quietPoll()
{
    if (pacer_)
        pacer_->polled(false);
}

void SDL3c::procSDLEvents()
{
    // The poll thread has pumped SDL's events into the queue already; otherwise this is the poll.
    const bool pumped = pollThread_.isRunning();
    if (pumped)
        pollThread_.taking();
    // SDL_PeepEvents takes what is queued without pumping, which leaves the pumping to the poll
    // thread; SDL_PollEvent pumps by itself.
    const auto next = [pumped](SDL_Event &event) {
        if (pumped)
            return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_FIRST, SDL_EVENT_LAST) == 1;
        return SDL_PollEvent(&event);
    };
    bool changed = false;
    bool burst = false;
    SDL_Event event;
    while (next(event)) {
        // The begin handler waits for the first event, whatever its type, so a drain that finds
        // the queue empty calls neither handler.
        if (!burst) {
            burst = true;
            if (burstBegins_)
                burstBegins_();
        }
        switch (event.type) {
        case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
            // A reading of 32767 becomes 1.0 and 16384 about 0.5; the lowest, -32768, lands just
            // below -1.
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
            // The result of find() is used unchecked below, which relies on addPad() returning
            // true only when the model holds the controller.
            if (pads_.addPad(id, clock_.elapsed())) {
                const Pad *pad = pads_.find(id);
                emit padConnected(pad->frame());
                emit log(
                    tr("[%1] : Controller [%2] Connected").arg(QString::number(id), pad->name()));
                pads_.readPower(id);
            }
            break;
        }
        case SDL_EVENT_JOYSTICK_BATTERY_UPDATED: {
            const SDL_JoystickID id = event.jbattery.which;
            pads_.updatePower(id, event.jbattery.state, event.jbattery.percent);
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
    if (burst && burstEnds_)
        burstEnds_();
    // Reported even when the queue was empty. Only axis and button changes count: a drain with
    // just a connection or a battery event reports false.
    if (pacer_)
        pacer_->polled(changed);
}
