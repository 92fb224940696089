// Figures for the main window under sustained load: N virtual controllers whose four stick axes
// change every few milliseconds, each change firing an action that sends a line to a loopback
// server and logs it, with the log panel already holding its 2000 lines. Meanwhile X is pressed
// again and again and the time from the press to its line at the server is taken; the same
// presses are timed first with the sticks still, so both spreads come from one run. Before both,
// the program's CPU with the controllers connected and nothing moving. While measuring, the GUI
// thread only runs the event loop, as the program's own does; the sticks, the presses and the
// server each have a thread of their own, whose CPU is not the program's.
//
// Prints figures only; nothing here judges them. The platform is the one QT_QPA_PLATFORM names
// (offscreen when unset); under xvfb-run with QT_QPA_PLATFORM=xcb it paints to a real X server.
//
//   bench_load [--controllers N] [--presses N] [--interval MS] [--poll MS] [--idle S]
//     --controllers  virtual controllers with moving sticks (default 4)
//     --presses      presses timed in each phase (default 150; the load lasts as long as they do)
//     --interval     milliseconds between two readings of every stick axis (default 5)
//     --poll         the program's Poll_Interval (default 10)
//     --idle         seconds of the idle measurement (default 5)

#include "app/configstore.h"
#include "app/framepacer.h"
#include "bench/arrivals.h"
#include "bench/benchfigures.h"
#include "bench/paddriver.h"
#include "bench/serverthread.h"
#include "mapping/body.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int sdlButtonX = 2;
constexpr int stickAxes = 4; // leftx, lefty, rightx, righty
const QByteArray pressLine = "Vexlor>Shutter SetValue 1";
const QByteArray releaseLine = "Vexlor>Shutter SetValue 0";
const QByteArray jogPrefix = "Vexlor>Jog";
const QString jogLogPrefix = QStringLiteral("Stars: Jog");
constexpr std::chrono::seconds arrivalTimeout {5};

struct Options
{
    int controllers = 4;
    int presses = 150;
    int intervalMs = 5;
    int pollMs = 10;
    int idleSeconds = 5;
};

Options parse(const QStringList &args)
{
    Options options;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int value = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--controllers"))
            options.controllers = value;
        else if (args.at(i) == QLatin1String("--presses"))
            options.presses = value;
        else if (args.at(i) == QLatin1String("--interval"))
            options.intervalMs = value;
        else if (args.at(i) == QLatin1String("--poll"))
            options.pollMs = value;
        else if (args.at(i) == QLatin1String("--idle"))
            options.idleSeconds = value;
        else
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args.at(i)));
    }
    return options;
}

// One CONTROLLER line per virtual controller; every stick axis of every controller has an
// assignment that holds for any reading (greater than -2), as a jog assignment that follows the
// stick does, and sends to a node of its own; X on the first controller closes the shutter, and
// its release opens it.
ConfigStore loadStore(int controllers, int pollMs, quint16 port, const QString &keyFile)
{
    ConfigStore store;
    const auto add = [&store](const QString &key, const QString &rest) {
        store.set(key, rest.section(QLatin1Char(' '), 0, 0), rest);
    };
    add(QStringLiteral("Name_On_STARS"), QStringLiteral("Vexlor"));
    add(QStringLiteral("STARS_Server"), QStringLiteral("127.0.0.1"));
    add(QStringLiteral("STARS_Port"), QString::number(port));
    add(QStringLiteral("Key_File_Name"), keyFile);
    add(QStringLiteral("Poll_Interval"), QString::number(pollMs));
    add(QStringLiteral("ACTION"), QStringLiteral(R"(Ac01 "Shutter In" Shutter "SetValue 1")"));
    add(QStringLiteral("ACTION"), QStringLiteral(R"(Ac02 "Shutter Out" Shutter "SetValue 0")"));
    add(QStringLiteral("BUTTON"), QStringLiteral(R"(B_X "x" "X")"));
    const char *const axisNames[stickAxes] = {"leftx", "lefty", "rightx", "righty"};
    for (int a = 0; a < stickAxes; ++a) {
        add(QStringLiteral("BUTTON"),
            QStringLiteral(R"(A_%1 "%2" "Stick %1")").arg(a).arg(QLatin1String(axisNames[a])));
    }
    for (int c = 1; c <= controllers; ++c) {
        const QString ctrl = QStringLiteral("CTRL%1").arg(c);
        add(QStringLiteral("CONTROLLER"), ctrl + QStringLiteral(R"( "*" "*")"));
        for (int a = 0; a < stickAxes; ++a) {
            const QString action = QStringLiteral("Jog%1_%2").arg(c).arg(a);
            add(QStringLiteral("ACTION"), QStringLiteral(R"(%1 "%1" %1 "Move 1")").arg(action));
            add(QStringLiteral("ASSIGN"),
                QStringLiteral("J%1_%2 %3 A_%2 1 -2 %4").arg(c).arg(a).arg(ctrl, action));
        }
    }
    add(QStringLiteral("ASSIGN"), QStringLiteral("Shut CTRL1 B_X 0 1 Ac01"));
    add(QStringLiteral("ASSIGN"), QStringLiteral("Open CTRL1 B_X 0 0 Ac02"));
    return store;
}

// Moves every stick axis of every controller to the reading of the given round; how many
// readings were set.
int moveSticks(std::vector<std::unique_ptr<VirtualGamepad>> &pads, int round)
{
    int set = 0;
    for (std::size_t p = 0; p < pads.size(); ++p) {
        for (int a = 0; a < stickAxes; ++a) {
            // Sweeps back and forth; two rounds in a row never give the same reading.
            const int phase = (round + int(p) * 7 + a * 13) % 200;
            const int step = phase < 100 ? phase : 200 - phase;
            if (pads[p]->setAxis(a, qint16(-30000 + step * 600 + 1)))
                ++set;
        }
    }
    return set;
}

struct Phase
{
    Spread press;
    double seconds = 0;
    long long readings = 0;
    long long reported = 0; // during the phase
    long long received = 0;
    long long frames = 0; // display frames shown during the phase
    long long reportedTotal = 0; // with the lines still on their way when the phase ended
    long long receivedTotal = 0;
    double programCpu = 0; // % of one core: the process without the server and driver threads
    double guiCpu = 0; // % of one core: the GUI thread alone
    double serverCpu = 0;
};

class Bench
{
public:
    explicit Bench(const Options &options)
        : options_(options)
    {
    }

    int run()
    {
        if (!dir_.isValid())
            return fail("no temporary directory");
        if (const int rc = startServer())
            return rc;

        const ConfigStore store
            = loadStore(options_.controllers, options_.pollMs, server_->port(), server_->keyFile());
        Body body(store);
        body.resize(900, 700);
        body.show();
        if (!waitUntil([this] { return server_->loggedIn(); }))
            return fail("no log-in at the server");

        std::vector<std::unique_ptr<VirtualGamepad>> pads;
        for (int c = 0; c < options_.controllers; ++c)
            pads.push_back(
                std::make_unique<VirtualGamepad>(QStringLiteral("Load Pad %1").arg(c + 1)));
        if (!waitUntil([&] { return body.padsLayout_->count() == options_.controllers; }))
            return fail("not every controller connected");

        QObject::connect(&FramePacer::instance(), &FramePacer::frame, &body, [this] { ++frames_; });
        // The changes the pump reports all fire one jog action, which logs one line each.
        QObject::connect(&body, &Body::log, &body, [this](const QString &msg) {
            if (msg.startsWith(jogLogPrefix))
                ++reported_;
        });

        // The first readings after opening may be reported as changes; let them pass, then fill
        // the panel to its cap so that every measured line drops the oldest one.
        waitUntil([] { return false; }, 200);
        for (int i = 0; i < 2000; ++i)
            body.logA_->log(QStringLiteral("filler %1").arg(i), QColor(0, 0, 0));
        QCoreApplication::processEvents();
        waitUntil([] { return false; }, 200);

        // Connected and still: what polling alone costs.
        const double idleProcessBefore = processCpuSeconds();
        const double idleServerBefore = server_->cpuSeconds();
        QElapsedTimer idleWall;
        idleWall.start();
        runEventLoopFor(options_.idleSeconds * 1000);
        const double idleSeconds = double(idleWall.nsecsElapsed()) / 1e9;
        idleCpu_ = 100.0
            * (processCpuSeconds() - idleProcessBefore - (server_->cpuSeconds() - idleServerBefore))
            / idleSeconds;

        Phase quiet;
        if (const int rc = measure(pads, false, quiet))
            return rc;
        Phase load;
        if (const int rc = measure(pads, true, load))
            return rc;
        print(quiet, load);
        return 0;
    }

private:
    int startServer()
    {
        server_ = std::make_unique<ServerThread>(dir_.filePath(QStringLiteral("bench.key")));
        if (server_->error())
            return fail(server_->error());
        server_->onLine([this](const QByteArray &line) {
            if (line == pressLine || line == releaseLine)
                arrivals_.mark(line, clock_.nsecsElapsed());
            else if (line.startsWith(jogPrefix))
                ++received_;
        });
        return 0;
    }

    // Presses X and releases it once, each time waiting for its line at the server; what went
    // wrong, or null.
    const char *pressX(VirtualGamepad &pad, std::vector<qint64> &latencies)
    {
        // A random offset from the pump's tick, so that the wait for the next poll is spread
        // over the whole 10 ms as it is for a person pressing a button.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(QRandomGenerator::global()->bounded(10)));
        const long long seen = arrivals_.count();
        const qint64 pressedAt = clock_.nsecsElapsed();
        pad.setButton(sdlButtonX, true);
        const qint64 arrivedAt = arrivals_.waitFor(pressLine, seen, arrivalTimeout);
        if (arrivedAt < 0)
            return "a press did not reach the server";
        latencies.push_back(arrivedAt - pressedAt);
        // The release must be taken by the pump before the next press, or SDL sees none; its
        // own line at the server says it was.
        const long long pressed = arrivals_.count();
        pad.setButton(sdlButtonX, false);
        if (arrivals_.waitFor(releaseLine, pressed, arrivalTimeout) < 0)
            return "a release did not reach the server";
        return nullptr;
    }

    int measure(std::vector<std::unique_ptr<VirtualGamepad>> &pads, bool moving, Phase &phase)
    {
        // Every stick axis moves each interval, from a thread of its own as a person's hands
        // would, whatever the program is doing.
        int round = 0;
        std::atomic<long long> readings {0};
        PadDriver sticks(
            [&] {
                readings += moveSticks(pads, round++);
                return true;
            },
            std::chrono::milliseconds(options_.intervalMs));
        // Every line sent from here on is expected at the server, the ones of the settling time
        // and of the end of the phase included.
        reported_ = 0;
        received_ = 0;
        if (moving) {
            sticks.start();
            // Into the steady state before the rates are taken.
            runEventLoopFor(300);
        }
        const long long reportedBefore = reported_;
        const long long framesBefore = frames_;
        const long long receivedBefore = received_;
        const double processBefore = processCpuSeconds();
        const double guiBefore = threadCpuSeconds();
        const double serverBefore = server_->cpuSeconds();
        const double sticksBefore = sticks.cpuSeconds();
        const long long readingsBefore = readings;
        QElapsedTimer wall;
        wall.start();

        // The presses come from a thread of their own, as a hand's do, while this thread runs
        // the event loop as the program's runs: nothing of the benchmark wakes it or runs on it.
        std::vector<qint64> latencies;
        latencies.reserve(std::size_t(options_.presses));
        const char *failure = nullptr;
        int presses = 0;
        QEventLoop loop;
        PadDriver presser([&] {
            failure = pressX(*pads.front(), latencies);
            const bool more = !failure && ++presses < options_.presses;
            if (!more)
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            return more;
        });
        presser.start();
        loop.exec();
        presser.stop();
        if (failure)
            return fail(failure);

        phase.seconds = double(wall.nsecsElapsed()) / 1e9;
        const double guiCpu = threadCpuSeconds() - guiBefore;
        const double serverCpu = server_->cpuSeconds() - serverBefore;
        const long long reportedInPhase = reported_ - reportedBefore;
        phase.frames = frames_ - framesBefore;
        const long long receivedInPhase = received_ - receivedBefore;
        phase.readings = readings - readingsBefore;
        const double processCpu = processCpuSeconds() - processBefore;
        const double sticksCpu = sticks.cpuSeconds() - sticksBefore;
        sticks.stop();
        // Lines still on their way when the phase ended are counted once they arrive.
        waitUntil([this] { return received_.load() >= reported_; }, 2000);
        phase.reported = reportedInPhase;
        phase.received = receivedInPhase;
        phase.reportedTotal = reported_;
        phase.receivedTotal = received_;
        if (moving && reportedInPhase == 0)
            return fail("no stick change was reported");

        phase.press = spreadOf(latencies);
        phase.guiCpu = 100.0 * guiCpu / phase.seconds;
        phase.serverCpu = 100.0 * serverCpu / phase.seconds;
        phase.programCpu
            = 100.0 * (processCpu - serverCpu - sticksCpu - presser.cpuSeconds()) / phase.seconds;
        return 0;
    }

    void print(const Phase &quiet, const Phase &load) const
    {
        double average[1] = {0};
        getloadavg(average, 1);
        std::printf("%d controllers, 4 stick axes each moved every %d ms, %d presses of X per "
                    "phase, log panel at 2000 lines, server on 127.0.0.1 in its own thread\n",
                    options_.controllers, options_.intervalMs, options_.presses);
        std::printf("platform %s, Poll_Interval %d, load average %.1f at the end\n\n",
                    qPrintable(QGuiApplication::platformName()), options_.pollMs, average[0]);
        std::printf("%-44s %12.2f\n", "idle, controllers still: CPU, % of one core", idleCpu_);
        std::printf("%-44s %12s %12s\n", "", "sticks still", "sticks moving");
        std::printf("%-44s %12.2f %12.2f\n", "phase length (s)", quiet.seconds, load.seconds);
        const auto rate = [](long long n, const Phase &p) { return double(n) / p.seconds; };
        std::printf("%-44s %12.0f %12.0f\n", "stick readings set per second",
                    rate(quiet.readings, quiet), rate(load.readings, load));
        std::printf("%-44s %12.0f %12.0f\n", "changes reported by the pump per second",
                    rate(quiet.reported, quiet), rate(load.reported, load));
        std::printf("%-44s %12.0f %12.0f\n", "jog lines received by the server per second",
                    rate(quiet.received, quiet), rate(load.received, load));
        std::printf("%-44s %12.1f %12.1f\n", "display frames shown per second",
                    rate(quiet.frames, quiet), rate(load.frames, load));
        const auto ratio = [](const Phase &p) {
            return p.reportedTotal ? double(p.receivedTotal) / double(p.reportedTotal) : 1.0;
        };
        std::printf("%-44s %12.4f %12.4f\n", "lines received / changes reported, in all",
                    ratio(quiet), ratio(load));
        std::printf("%-44s %12.1f %12.1f\n", "CPU, % of one core: program", quiet.programCpu,
                    load.programCpu);
        const auto perChange = [](const Phase &p) {
            return p.reported ? p.programCpu / 100.0 * p.seconds / double(p.reported) * 1e6 : 0.0;
        };
        std::printf("%-44s %12s %12.0f\n", "program CPU per reported change (us)", "-",
                    perChange(load));
        std::printf("%-44s %12.1f %12.1f\n", "  of which the GUI thread", quiet.guiCpu,
                    load.guiCpu);
        std::printf("%-44s %12.1f %12.1f\n", "  server thread (not counted above)", quiet.serverCpu,
                    load.serverCpu);
        std::printf("%-44s %12.2f %12.2f\n", "press of X -> line at server, p50 (ms)",
                    quiet.press.p50, load.press.p50);
        std::printf("%-44s %12.2f %12.2f\n", "press of X -> line at server, p99 (ms)",
                    quiet.press.p99, load.press.p99);
        std::printf("%-44s %12.2f %12.2f\n", "press of X -> line at server, max (ms)",
                    quiet.press.max, load.press.max);
        std::printf("\np99 under load / p99 still: %.2f\n",
                    quiet.press.p99 > 0 ? load.press.p99 / quiet.press.p99 : 0.0);
    }

    Options options_;
    QTemporaryDir dir_;
    QElapsedTimer clock_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // The press and release lines the server read.
    Arrivals arrivals_;
    std::atomic<long long> received_ {0};
    long long reported_ = 0;
    long long frames_ = 0;
    double idleCpu_ = 0;
    // Last: its thread, which calls into the members above, ends first.
    std::unique_ptr<ServerThread> server_;
};

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    VirtualGamepad::setHeadlessHints();
    Bench bench(parse(QCoreApplication::arguments()));
    return bench.run();
}
