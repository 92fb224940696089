// A long run of ordinary use under faults through the real main window (tests/soakrig.h): two
// virtual controllers, a JOG (Stage1.X1) and a DRIVE (Stage2.Y1) on simulated stage nodes, two
// WATCHes, ASSIGN lines on a button's press and release, STARS_Reconnect 1, a starslite server on
// 127.0.0.1 that stops and listens again on the same port, motor nodes that leave and come back
// (after a restart each on its own delay, so sometimes before and sometimes after the program's
// own log-in), controllers re-plugged, and sticks and buttons moved by a seeded random walk.
// Program, server and nodes run in this one process.
//
// A missing stop: a motor that runs at its node while its input asks otherwise (at rest, held the
// other way, its hold button released, its controller unplugged) for longer than the grace time
// after the program is logged in and the motor's node is on the server (whichever of the two came
// later). Stops expected are those that came within the grace (seen) and those that did not
// (missing); a stop that the input made unneeded before it was judged (the stick back the way the
// motor runs) counts as neither and is printed apart. A motor the program has lost track of owes a
// new stop at each later change of its input: the missing stops of a motor that never stopped in
// between are also counted as one runaway motion. For each motor's first missing stop the timeline
// that led to it is printed.
//
// Printed as well: the delay of the stops seen (from the later of the input's change and the
// log-in that made the motor reachable, to the stop's arrival at the node), those that came after
// a return split by whose log-in came last, the process's resident memory and open descriptors
// once a minute with their slope fitted after the first 2 minutes, and CPU. Prints figures only;
// it judges nothing.
//
//   bench_soak [--seed N] [--minutes M] [--step-ms MS] [--restart-s S] [--node-s S]
//              [--replug-s S] [--grace-ms MS]
//     defaults: seed 1, 30 minutes, a walk step every ~150 ms per controller, a server restart
//     every ~60 s, a node leaving every ~45 s, a re-plug every ~30 s, grace 1000 ms.

#include "bench/benchfigures.h"
#include "tests/soakrig.h"
#include "tests/virtualgamepad.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Sample
{
    double minutes = 0;
    double rssMb = 0;
    int descriptors = 0;
};

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Least-squares slope of y over x, per unit of x; 0 with fewer than two points.
double slope(const std::vector<std::pair<double, double>> &points)
{
    if (points.size() < 2)
        return 0;
    double sx = 0;
    double sy = 0;
    for (const auto &[x, y] : points) {
        sx += x;
        sy += y;
    }
    const double n = double(points.size());
    double sxy = 0;
    double sxx = 0;
    for (const auto &[x, y] : points) {
        sxy += (x - sx / n) * (y - sy / n);
        sxx += (x - sx / n) * (x - sx / n);
    }
    return sxx > 0 ? sxy / sxx : 0;
}

void printDelays(const char *what, QList<qint64> ms)
{
    if (ms.isEmpty()) {
        std::printf("  %-44s none\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-44s %lld: median %lld ms, worst %lld ms\n", what,
                static_cast<long long>(ms.size()), static_cast<long long>(ms.at(ms.size() / 2)),
                static_cast<long long>(ms.last()));
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenUnlessSet();
    VirtualGamepad::setHeadlessHints();
    QApplication app(argc, argv);
    int seed = 1;
    int minutes = 30;
    int stepMs = 150;
    int restartS = 60;
    int nodeS = 45;
    int replugS = 30;
    int graceMs = 1000;
    readIntOptions(app.arguments(),
                   {{QStringLiteral("--seed"), &seed},
                    {QStringLiteral("--minutes"), &minutes},
                    {QStringLiteral("--step-ms"), &stepMs},
                    {QStringLiteral("--restart-s"), &restartS},
                    {QStringLiteral("--node-s"), &nodeS},
                    {QStringLiteral("--replug-s"), &replugS},
                    {QStringLiteral("--grace-ms"), &graceMs}});

    SoakRig::Options options;
    options.seed = quint32(seed);
    options.durationMs = qint64(minutes) * 60000;
    options.stepMs = stepMs;
    options.restartMs = restartS * 1000;
    options.nodeFaultMs = nodeS * 1000;
    options.replugMs = replugS * 1000;
    options.graceMs = graceMs;
    SoakRig rig(options);
    QStringList missing;
    QObject::connect(&rig, &SoakRig::stopMissing, &rig, [&](const QString &what) {
        missing.append(QString::number(double(rig.now()) / 1000.0, 'f', 3) + QStringLiteral(" s: ")
                       + what);
    });
    if (!rig.start())
        return fail(qPrintable(rig.error()));

    std::vector<Sample> samples;
    QElapsedTimer wall;
    wall.start();
    const auto sample = [&] {
        samples.push_back(
            {double(wall.elapsed()) / 60000.0, double(residentKiB()) / 1024.0, openDescriptors()});
        const Sample &s = samples.back();
        std::printf("  minute %5.1f: RSS %.1f MB, %d descriptors\n", s.minutes, s.rssMb,
                    s.descriptors);
        std::fflush(stdout);
    };
    std::printf("soak: seed %d, %d minutes, grace %d ms\n", seed, minutes, graceMs);
    sample();
    QTimer minute;
    QObject::connect(&minute, &QTimer::timeout, &minute, sample);
    minute.start(60000);
    const double startCpu = processCpuSeconds();
    rig.run();
    minute.stop();
    const double cpu = processCpuSeconds() - startCpu;
    const double wallS = double(wall.elapsed()) / 1000.0;
    sample();
    if (!rig.error().isEmpty())
        std::printf("  the run ended early: %s\n", qPrintable(rig.error()));

    const StopJudge::Figures &f = rig.judge().figures();
    const SoakRig::Counts &c = rig.counts();
    std::printf("stops expected %d, seen %d, missing %d\n", f.expected(), f.seen, f.missing);
    std::printf("  missing stops in runaway motions (never stopped between two missing): %d\n",
                f.runaways);
    std::printf("  stops made unneeded by the input before judged: %d\n", f.overtaken);
    std::printf("  stop lines at the nodes %d, move lines %d\n", c.stopLines, c.moveLines);
    std::printf("  walk steps %d, server restarts %d, node leaves %d, re-plugs %d\n", c.steps,
                c.restarts, c.nodeLeaves, c.replugs);
    std::printf("  after a restart, log-ins: program before the node %d, node before the program "
                "%d\n",
                c.programFirst, c.nodeFirst);
    printDelays("stop delay, every stop seen:", f.delays);
    printDelays("after a return, the node logged in last:", f.nodeReturnDelays);
    printDelays("after a return, the program logged in last:", f.programReturnDelays);

    std::vector<std::pair<double, double>> rss;
    std::vector<std::pair<double, double>> fds;
    for (const Sample &s : samples) {
        if (s.minutes >= 2.0) {
            rss.emplace_back(s.minutes / 60.0, s.rssMb);
            fds.emplace_back(s.minutes / 60.0, double(s.descriptors));
        }
    }
    std::printf("RSS %.1f MB at the start, %.1f MB at the end; slope after 2 minutes %.2f MB/h "
                "(%zu samples)\n",
                samples.front().rssMb, samples.back().rssMb, slope(rss), rss.size());
    std::printf("descriptors %d at the start, %d at the end; slope after 2 minutes %.2f per hour\n",
                samples.front().descriptors, samples.back().descriptors, slope(fds));
    std::printf("CPU %.1f s in %.1f s: %.1f%% of a core (program, server and nodes together)\n",
                cpu, wallS, wallS > 0 ? 100.0 * cpu / wallS : 0.0);
    if (!missing.isEmpty()) {
        std::printf("missing stops:\n");
        for (const QString &m : missing)
            std::printf("  %s\n", qPrintable(m));
        // Each motor's first: the drive's may come from another cause than the jog's.
        for (int motor = 0; motor < 2; ++motor) {
            const QStringList timeline = rig.firstMissingTimeline(motor);
            if (timeline.isEmpty())
                continue;
            std::printf("timeline of the %s's first (seconds since the start):\n",
                        motor == 0 ? "jog" : "drive");
            for (const QString &line : timeline)
                std::printf("  %s\n", qPrintable(line));
        }
    }
    return 0;
}
