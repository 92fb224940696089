// Figures for the controller polling path: time per handled axis event with four controllers
// connected, and the process's CPU use while the 10 ms poll runs with nothing to do. Prints
// figures only; nothing here judges them.

#include "app/configstore.h"
#include "bench/benchfigures.h"
#include "input/pad.h"
#include "input/sdl3c.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "tests/virtualgamepad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <SDL3/SDL.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int controllerCount = 4;
constexpr int axisCount = 6;
constexpr int burst = 10000;

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A reading for change number k that always differs from the one before on the same axis.
Sint16 reading(int k)
{
    return Sint16((k % 2 ? 1 : -1) * (1 + k % 32000));
}

void pushAxisEvent(quint32 instanceId, int axis, Sint16 value)
{
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    event.gaxis.which = instanceId;
    event.gaxis.axis = Uint8(axis);
    event.gaxis.value = value;
    SDL_PushEvent(&event);
}

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    VirtualGamepad::setHeadlessHints();

    ConfigStore store;
    for (int i = 1; i <= controllerCount; ++i) {
        const QString id = QStringLiteral("CTRL%1").arg(i);
        store.set(QStringLiteral("CONTROLLER"), id, id + QStringLiteral(R"( "*" "*")"));
    }
    store.set(QStringLiteral("BUTTON"), QStringLiteral("L_X"),
              QStringLiteral(R"(L_X "leftx" "Left X")"));
    store.set(QStringLiteral("BUTTON"), QStringLiteral("B_A"), QStringLiteral(R"(B_A "a" "A")"));
    ButtonCatalogue buttons;
    ControllerCatalogue controllers;
    buttons.load(store);
    controllers.load(store);

    SDL3c pump;
    pump.setCatalogues(controllers, buttons);
    // The panels are shown, as in the main window, so label updates cost what they cost there.
    QWidget window;
    auto *panels = new QVBoxLayout(&window);
    QObject::connect(&pump, &SDL3c::padConnected, &window,
                     [panels](QFrame *frame) { panels->addWidget(frame); });
    window.show();

    std::vector<std::unique_ptr<VirtualGamepad>> pads;
    for (int i = 0; i < controllerCount; ++i)
        pads.push_back(std::make_unique<VirtualGamepad>(QStringLiteral("Bench Pad %1").arg(i + 1)));
    for (int tries = 0; tries < 100 && pump.pads().count() < controllerCount; ++tries)
        VirtualGamepad::pump(pump);
    VirtualGamepad::pump(pump);
    QCoreApplication::processEvents();
    if (pump.pads().count() != controllerCount) {
        std::fprintf(stderr, "only %d of %d controllers connected\n", pump.pads().count(),
                     controllerCount);
        return 1;
    }

    long long handled = 0;
    QObject::connect(&pump, &SDL3c::statChanged, &window, [&handled](Pad *) { ++handled; });

    // 1. A burst already waiting in SDL's queue, drained by one tick.
    for (int k = 0; k < burst; ++k) {
        const int pad = k % controllerCount;
        const int axis = (k / controllerCount) % axisCount;
        pushAxisEvent(pads[std::size_t(pad)]->instanceId(), axis,
                      reading(k / controllerCount / axisCount + pad));
    }
    QElapsedTimer clock;
    clock.start();
    VirtualGamepad::pump(pump);
    const qint64 queuedNs = clock.nsecsElapsed();
    const long long queuedHandled = handled;

    // The same queue drained without the pump: SDL's own share of the cost.
    for (int k = 0; k < burst; ++k)
        pushAxisEvent(pads[std::size_t(k % controllerCount)]->instanceId(), 0, reading(k));
    clock.restart();
    SDL_Event event;
    long long drained = 0;
    while (SDL_PollEvent(&event))
        ++drained;
    const qint64 bareNs = clock.nsecsElapsed();
    QCoreApplication::processEvents();

    // 2. The same number of changes made on the virtual controllers, one tick per round of
    //    changes on every axis of every controller (SDL keeps only the latest state per poll).
    handled = 0;
    int changes = 0;
    int round = 0;
    clock.restart();
    while (changes < burst) {
        for (int pad = 0; pad < controllerCount && changes < burst; ++pad) {
            for (int axis = 0; axis < axisCount && changes < burst; ++axis, ++changes)
                pads[std::size_t(pad)]->setAxis(axis, reading(round + pad * axisCount + axis));
        }
        VirtualGamepad::pump(pump);
        ++round;
    }
    const qint64 deviceNs = clock.nsecsElapsed();
    const long long deviceHandled = handled;
    QCoreApplication::processEvents();

    // 3. Idle, measured three ways over the same span: with nothing polling, with a bare 10 ms
    //    timer whose slot does nothing, and with the pump's own timer polling four quiet
    //    controllers. The differences separate the pump's share from Qt's timer wake-ups.
    constexpr int idleMs = 5000;
    const auto idleCpu = [&app](int ms) {
        QCoreApplication::processEvents();
        const double cpuBefore = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(ms, &app, &QCoreApplication::quit);
        app.exec();
        return 100.0 * (cpuSeconds() - cpuBefore) / (wall.nsecsElapsed() / 1e9);
    };
    const double baselinePercent = idleCpu(idleMs);
    double bareTimerPercent = 0.0;
    {
        QTimer bare;
        bare.setInterval(10);
        QObject::connect(&bare, &QTimer::timeout, &app, [] {});
        bare.start();
        bareTimerPercent = idleCpu(idleMs);
    }
    pump.start();
    handled = 0;
    pads.front()->setAxis(0, 123); // shows that the timer really polls
    idleCpu(500); // lets the one change and its repaint pass first
    const long long idleChanges = handled;
    const double pumpPercent = idleCpu(idleMs);

    std::printf("controllers connected:                 %d (panels shown, offscreen)\n",
                pump.pads().count());
    std::printf("queued burst: %lld events handled in one tick, %.3f ms, %.3f us per event\n",
                queuedHandled, queuedNs / 1e6, queuedNs / 1e3 / double(queuedHandled));
    std::printf("  SDL alone draining %lld events:       %.3f us per event\n", drained,
                bareNs / 1e3 / double(drained));
    std::printf("virtual devices: %d changes, %d ticks, %lld handled, %.3f us per handled event\n",
                changes, round, deviceHandled, deviceNs / 1e3 / double(deviceHandled));
    std::printf("idle over %d ms, %% of one core: nothing polling %.3f, bare 10 ms timer %.3f, "
                "pump polling four controllers %.3f (%lld change seen by the pump's timer)\n",
                idleMs, baselinePercent, bareTimerPercent, pumpPercent, idleChanges);
    return 0;
}
