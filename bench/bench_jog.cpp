// Figures for a stick that drives a motor through the real main window, a virtual controller and
// a loopback server in a thread of its own. For each way of writing the jog (a row of `modes`):
// the lines per second that reach the server while the stick jitters at rest (+-300 counts),
// while it is held past the jog threshold with the same jitter, and while it sweeps from end to
// end; then the time from the stick's return to rest to the stop line at the server.
//
// Prints figures only; nothing here judges them.
//
//   bench_jog [--seconds S] [--returns N]
//     --seconds  length of each stick pattern (default 3)
//     --returns  returns to rest timed per mode (default 100)

#include "app/configstore.h"
#include "bench/benchfigures.h"
#include "bench/paddriver.h"
#include "bench/serverthread.h"
#include "mapping/body.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int leftX = 0;
constexpr int pollMs = 10;
const QByteArray nodePrefix = "Vexlor>Stage ";

// One way of writing the jog: the lines added to the common configuration below, and the line
// at the server that stops the motor. Adding a way to measure is adding a row.
struct Mode
{
    const char *name;
    const char *config;
    QByteArray stopLine;
};

const Mode modes[] = {
    {"ASSIGN (level), no dead zone",
     "ASSIGN plus  C1 A_LX  1  0.5 JogP\n"
     "ASSIGN minus C1 A_LX -1 -0.5 JogM\n"
     "ASSIGN stop  C1 A_LX  0  0   Stop\n",
     "Vexlor>Stage Stop"},
    {"ASSIGN (level), AXIS_DEADZONE 0.05",
     "AXIS_DEADZONE A_LX 0.05\n"
     "ASSIGN plus  C1 A_LX  1  0.5 JogP\n"
     "ASSIGN minus C1 A_LX -1 -0.5 JogM\n"
     "ASSIGN stop  C1 A_LX  0  0   Stop\n",
     "Vexlor>Stage Stop"},
    {"ASSIGN_ONCE, AXIS_DEADZONE 0.05",
     "AXIS_DEADZONE A_LX 0.05\n"
     "ASSIGN_ONCE plus  C1 A_LX  1  0.5 JogP\n"
     "ASSIGN_ONCE minus C1 A_LX -1 -0.5 JogM\n"
     "ASSIGN_ONCE stop  C1 A_LX  0  0   Stop\n",
     "Vexlor>Stage Stop"},
    {"JOG rate=10 (dead zone 0.1)",
     "JOG Jg \"Stage jog\" C1 A_LX Stage \"MoveAt {value}\" Stop max=1000 rate=10\n",
     "Vexlor>Stage Stop"},
};

// Every mode shares these: the log-in, one controller and its left stick, and three actions for
// the node Stage.
QByteArray commonConfig(quint16 port, const QString &keyFile)
{
    return "Name_On_STARS Vexlor\nSTARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(port)
        + "\nKey_File_Name \"" + keyFile.toUtf8()
        + "\"\n"
          "ACTION JogP \"Jog +\" Stage JogPlus\n"
          "ACTION JogM \"Jog -\" Stage JogMinus\n"
          "ACTION Stop \"Stop\"  Stage Stop\n"
          "CONTROLLER C1 \"*\" \"*\"\n"
          "BUTTON A_LX leftx \"Left X\"\n";
}

// A stick reading over time: how a hand moves it, as raw counts.
struct Pattern
{
    const char *name;
    std::function<qint16(double seconds)> reading;
};

qint16 noise()
{
    return qint16(QRandomGenerator::global()->bounded(-300, 301));
}

const Pattern patterns[] = {
    {"at rest, +-300 noise", [](double) { return noise(); }},
    {"held at 0.8, +-300 noise", [](double) { return qint16(26214 + noise()); }},
    // One second from end to end and back, through both thresholds and rest twice.
    {"sweeping end to end, 1 Hz",
     [](double s) { return qint16(std::lround(32767.0 * std::sin(2.0 * M_PI * s))); }},
};

struct Result
{
    std::vector<double> linesPerSecond; // one per pattern
    Spread stop;
    int returns = 0;
    int stopped = 0;
};

class Bench
{
public:
    Bench(int seconds, int returns)
        : seconds_(seconds)
        , returns_(returns)
    {
    }

    int run()
    {
        if (!dir_.isValid())
            return fail("no temporary directory");
        server_ = std::make_unique<ServerThread>(dir_.filePath(QStringLiteral("bench.key")));
        if (server_->error())
            return fail(server_->error());
        server_->onLine([this](const QByteArray &line) { received(line); });

        std::vector<Result> results;
        for (const Mode &mode : modes) {
            Result result;
            if (const int rc = measure(mode, result))
                return rc;
            results.push_back(result);
        }
        print(results);
        return 0;
    }

private:
    // Runs in the server thread.
    void received(const QByteArray &line)
    {
        if (!line.startsWith(nodePrefix))
            return;
        ++lines_;
        if (line == *stopLine_.load())
            stopArrivedAt_ = clock_.nsecsElapsed();
        else
            moveArrivedAt_ = clock_.nsecsElapsed();
    }

    int measure(const Mode &mode, Result &result)
    {
        QByteArray config = commonConfig(server_->port(), server_->keyFile()) + mode.config;
        const QString path = dir_.filePath(QStringLiteral("config.cfg"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config) < 0)
            return fail("cannot write the configuration");
        file.close();
        ConfigStore store;
        if (!store.read(path))
            return fail("cannot read the configuration");
        stopLine_ = &mode.stopLine;

        Body body(store);
        body.show();
        VirtualGamepad pad(QStringLiteral("Jog Pad"));
        if (!pad.isAttached())
            return fail("cannot attach a virtual controller");
        if (!waitUntil([&body] { return body.padsLayout_->count() == 1; }))
            return fail("the controller did not connect");
        // Logged in and past the readings SDL sends when a controller opens.
        waitUntil([] { return false; }, 300);

        for (const Pattern &pattern : patterns) {
            const long long before = lines_;
            QElapsedTimer wall;
            wall.start();
            {
                // A new reading every millisecond from a thread of its own, as a hand and a real
                // stick's noise would whatever the program is doing; the pump takes the latest
                // one at each poll.
                const auto start = std::chrono::steady_clock::now();
                PadDriver stick(
                    [&] {
                        const std::chrono::duration<double> since
                            = std::chrono::steady_clock::now() - start;
                        pad.setAxis(leftX, pattern.reading(since.count()));
                        return true;
                    },
                    std::chrono::milliseconds(1));
                stick.start();
                waitUntil([] { return false; }, seconds_ * 1000);
            }
            result.linesPerSecond.push_back(double(lines_ - before)
                                            / (double(wall.nsecsElapsed()) / 1e9));
            pad.setAxis(leftX, 0);
            waitUntil([] { return false; }, 100);
        }

        std::vector<qint64> latencies;
        for (int i = 0; i < returns_; ++i) {
            moveArrivedAt_ = -1;
            // Pushed past the threshold, alternately one way and the other.
            if (!pad.setAxis(leftX, i % 2 ? qint16(-32000) : qint16(32000)))
                return fail("cannot move the stick");
            if (!waitUntil([this] { return moveArrivedAt_.load() >= 0; }))
                return fail("a push did not reach the server");
            // Let go at a random offset from the pump's tick, so that the wait for the next poll
            // is spread over the whole period as it is for a hand. A precise timer of its own:
            // the loop that waits here wakes at the pump's ticks only.
            stopArrivedAt_ = -1;
            qint64 returnedAt = -1;
            qint16 rest = noise();
            if (rest == 0)
                rest = 1;
            QTimer::singleShot(int(QRandomGenerator::global()->bounded(pollMs)), Qt::PreciseTimer,
                               &body, [&] {
                                   returnedAt = clock_.nsecsElapsed();
                                   pad.setAxis(leftX, rest);
                               });
            if (!waitUntil([&returnedAt] { return returnedAt >= 0; }))
                return fail("the stick was not let go");
            ++result.returns;
            if (waitUntil([this] { return stopArrivedAt_.load() >= 0; }, 200)) {
                ++result.stopped;
                latencies.push_back(stopArrivedAt_ - returnedAt);
            }
        }
        result.stop = spreadOf(latencies);
        return 0;
    }

    void print(const std::vector<Result> &results) const
    {
        std::printf("one controller, left stick X; %d s per pattern, a new reading every 1 ms, "
                    "the pump polls every %d ms; %d returns to rest timed per mode\n\n",
                    seconds_, pollMs, returns_);
        std::printf("%-36s", "lines/s at the server");
        for (const Pattern &pattern : patterns)
            std::printf(" %26s", pattern.name);
        std::printf(" %10s %10s %10s\n", "stops", "p50 (ms)", "p99 (ms)");
        for (std::size_t m = 0; m < results.size(); ++m) {
            const Result &r = results.at(m);
            std::printf("%-36s", modes[m].name);
            for (double rate : r.linesPerSecond)
                std::printf(" %26.1f", rate);
            std::printf(" %6d/%-3d", r.stopped, r.returns);
            if (r.stopped)
                std::printf(" %10.2f %10.2f\n", r.stop.p50, r.stop.p99);
            else
                std::printf(" %10s %10s\n", "-", "-");
        }
        std::printf("\nstop latency: from the stick's return to rest (+-300) to the stop line at "
                    "the server; a return counts as not stopped after 200 ms\n");
    }

    int seconds_ = 3;
    int returns_ = 100;
    QTemporaryDir dir_;
    QElapsedTimer clock_ = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Set between modes, while no line is on its way; read by the server thread.
    std::atomic<const QByteArray *> stopLine_ {&modes[0].stopLine};
    std::atomic<long long> lines_ {0};
    std::atomic<qint64> moveArrivedAt_ {-1};
    std::atomic<qint64> stopArrivedAt_ {-1};
    // Last: its thread, which calls into the members above, ends first.
    std::unique_ptr<ServerThread> server_;
};

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    VirtualGamepad::setHeadlessHints();
    int seconds = 3;
    int returns = 100;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int value = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--seconds"))
            seconds = value;
        else if (args.at(i) == QLatin1String("--returns"))
            returns = value;
        else
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args.at(i)));
    }
    Bench bench(seconds, returns);
    return bench.run();
}
