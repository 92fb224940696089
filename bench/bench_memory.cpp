// Memory and descriptors of the real main window in ordinary use, over time: a virtual controller
// whose left stick drives a DRIVE and whose right stick a JOG (a seeded random walk, let go now
// and then), X pressed and released about once a second on an ASSIGN, two WATCHes reading the
// simulated stage (one asked every second, one following its events), all through the starslite
// server on 127.0.0.1, with the log panel full from the start. Every --sample seconds it prints
// the resident set and the open descriptors; at the end the slope of both after --warmup seconds
// (a least-squares line through the samples), in MB and descriptors per hour.
//
// Prints figures only; nothing here judges them. Server and stage run in this process: what they
// hold is counted too.
//
//   bench_memory [--seconds S] [--sample S] [--warmup S] [--seed N]
//     --seconds  how long the load lasts (default 900)
//     --sample   seconds between two samples (default 10)
//     --warmup   seconds left out of the slope (default 120)
//     --seed     seed of the random walk (default 1)
//     --leave    seconds between two times the stage node leaves the server; it comes back a
//                second later (default 0: it stays)
//     --fill     lines in the log panel before the load starts (default 2000, its limit; 1 starts
//                about empty, as the program does)
//     --keep     1: ends without destroying anything, so that a heap profiler shows everything
//                still held at the end as not freed (default 0)

#include "app/configstore.h"
#include "bench/benchfigures.h"
#include "mapping/body.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/stage/stagenode.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace {

constexpr int leftX = 0;
constexpr int rightX = 2;
constexpr int buttonX = 2;
constexpr int stepMs = 20;

// Resident set in MB, from the kernel's own account of this process.
double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// What the program's allocations hold in MB, as the allocator counts them; -1 where it does not
// tell. Beside the resident set it tells memory held from memory the allocator keeps in reserve.
double heapInUseMb()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return -1;
#endif
}

// What the allocator took from the system, in use or kept free, in MB; -1 where it does not tell.
double heapTakenMb()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return double(info.arena + info.hblkhd) / (1024.0 * 1024.0);
#else
    return -1;
#endif
}

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

struct Sample
{
    double seconds;
    double rss;
    double heap;
    double taken;
    int fds;
};

// The slope of a least-squares line through (seconds, value), per hour.
double slopePerHour(const std::vector<Sample> &samples, double from, double Sample::*value)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample &s : samples) {
        if (s.seconds < from)
            continue;
        const double y = s.*value;
        n += 1;
        sx += s.seconds;
        sy += y;
        sxx += s.seconds * s.seconds;
        sxy += s.seconds * y;
    }
    const double d = n * sxx - sx * sx;
    return n < 2 || d == 0 ? 0 : (n * sxy - sx * sy) / d * 3600.0;
}

} // namespace

int main(int argc, char **argv)
{
    useOffscreenUnlessSet();
    VirtualGamepad::setHeadlessHints();
    QApplication app(argc, argv);
    int seconds = 900;
    int sampleSeconds = 10;
    int warmup = 120;
    int seed = 1;
    int keep = 0;
    int leave = 0;
    int fill = 2000;
    readIntOptions(app.arguments(),
                   {{QStringLiteral("--seconds"), &seconds},
                    {QStringLiteral("--keep"), &keep},
                    {QStringLiteral("--leave"), &leave},
                    {QStringLiteral("--fill"), &fill},
                    {QStringLiteral("--sample"), &sampleSeconds},
                    {QStringLiteral("--warmup"), &warmup},
                    {QStringLiteral("--seed"), &seed}});

    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary directory");
    for (const char *node : {"Vexlor", "Stage1"}) {
        if (!writeFile(dir.filePath(QString::fromLatin1(node) + QStringLiteral(".key")),
                       QByteArray(node) + "-key\n"))
            return fail("cannot write a key file");
    }
    StarsServer server;
    server.setKeyFolder(dir.path());
    server.setRecording(false);
    if (!server.listen())
        return fail("the server does not listen");

    StageController::Settings settings;
    settings.motor.speed = 100;
    StageNode stage("Stage1", {"X1", "Y1"}, settings);
    stage.setPollInterval(20);
    stage.connectToServer(QStringLiteral("127.0.0.1"), server.port(),
                          dir.filePath(QStringLiteral("Stage1.key")));
    if (!waitFor([&] { return stage.state() == StageNode::State::LoggedIn; }, 5000))
        return fail("the stage did not log in");

    const QString config = dir.filePath(QStringLiteral("config.cfg"));
    if (!writeFile(config,
                   "Name_On_STARS Vexlor\nSTARS_Server 127.0.0.1\nSTARS_Port "
                       + QByteArray::number(server.port()) + "\nKey_File_Name \""
                       + dir.filePath(QStringLiteral("Vexlor.key")).toUtf8()
                       + "\"\nCONTROLLER C1 \"*\" \"*\"\n"
                         "BUTTON A_LX leftx \"Left X\"\nBUTTON A_RX rightx \"Right X\"\n"
                         "BUTTON B_X x \"X\"\n"
                         "ACTION Ac01 \"Ask Y\" Stage1.Y1 GetValue\n"
                         "ACTION Ac02 \"Busy X\" Stage1.X1 IsBusy\n"
                         "ASSIGN \"Ask\" C1 B_X 0 1 Ac01\nASSIGN \"Busy\" C1 B_X 0 0 Ac02\n"
                         "DRIVE Dr \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop\n"
                         "JOG Jg \"Y jog\" C1 A_RX Stage1.Y1 \"JogSpeed {value}\" Stop "
                         "max=1000\n"
                         "WATCH PosX \"X\" Stage1.X1 ask=GetValue every=1 decimals=3\n"
                         "WATCH PosY \"Y\" Stage1.Y1 decimals=3\n"))
        return fail("cannot write the configuration");
    ConfigStore store;
    if (!store.read(config))
        return fail("cannot read the configuration");
    Body body(store);
    body.resize(900, 700);
    body.show();
    if (!waitFor([&] { return body.stars_->client()->isConnected(); }, 5000))
        return fail("the program did not log in");

    VirtualGamepad pad;
    if (!pad.isAttached())
        return fail("no virtual controller");
    if (!waitFor([&] { return panelValueLabel(body, 0, QStringLiteral("leftx")) != nullptr; },
                 5000))
        return fail("the controller was not opened");

    // The log panel at its line limit from the start, as after a while of use: a few lines a
    // frame, each laid out as it comes in, as the program's own lines are.
    for (int i = 0; i < fill; ++i) {
        body.logA_->log(QStringLiteral("Stars: Stage1.Y1 JogSpeed %1").arg(i), QColor(0, 0, 0));
        if (i % 10 == 9)
            body.logA_->flush();
    }
    long long logged = 0;
    QObject::connect(&body, &Body::log, &body, [&logged] { ++logged; });

    // Hands on the controller: the jog stick wanders and is let go now and then, the drive stick
    // is pushed one way, let go, pushed the other, and X goes down and up about once a second.
    QRandomGenerator random {quint32(seed)};
    int jog = 0;
    int drive = 0;
    bool pressed = false;
    long long steps = 0;
    QTimer hands;
    QObject::connect(&hands, &QTimer::timeout, &hands, [&] {
        ++steps;
        if (random.bounded(100) < 3)
            jog = 0;
        else
            jog = qBound(-32000, jog + int(random.bounded(-3000, 3001)), 32000);
        pad.setAxis(rightX, qint16(jog));
        if (random.bounded(100) < 2) {
            static const int stops[] = {-26000, 0, 26000, 0};
            drive = stops[random.bounded(4)];
        }
        pad.setAxis(leftX, qint16(drive + (drive ? int(random.bounded(-1500, 1501)) : 0)));
        if (random.bounded(1000 / stepMs / 2) == 0) {
            pressed = !pressed;
            pad.setButton(buttonX, pressed);
        }
    });
    hands.start(stepMs);

    // The node goes and comes back, as a driver restarted by hand does.
    long long leaves = 0;
    long long returns = 0;
    QObject::connect(&stage, &StageNode::stateChanged, &stage, [&returns](StageNode::State state) {
        if (state == StageNode::State::LoggedIn)
            ++returns;
    });
    QTimer away;
    QObject::connect(&away, &QTimer::timeout, &away, [&] {
        ++leaves;
        stage.disconnectFromServer();
        QTimer::singleShot(1000, &stage, [&] {
            stage.connectToServer(QStringLiteral("127.0.0.1"), server.port(),
                                  dir.filePath(QStringLiteral("Stage1.key")));
        });
    });
    if (leave > 0)
        away.start(leave * 1000);

    std::vector<Sample> samples;
    QElapsedTimer clock;
    clock.start();
    const auto take = [&] {
        const Sample s {double(clock.elapsed()) / 1000.0, rssMb(), heapInUseMb(), heapTakenMb(),
                        openDescriptors()};
        samples.push_back(s);
        std::printf("t %7.0f s  rss %8.2f MB  heap in use %8.2f MB  taken %8.2f MB  fds %4d\n",
                    s.seconds, s.rss, s.heap, s.taken, s.fds);
        std::fflush(stdout);
    };
    take();
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &sampler, take);
    sampler.start(sampleSeconds * 1000);
    const double cpuBefore = processCpuSeconds();
    runEventLoopFor(seconds * 1000);
    sampler.stop();
    hands.stop();
    take();

    const double rssSlope = slopePerHour(samples, warmup, &Sample::rss);
    double fdMin = 1e9, fdMax = 0;
    for (const Sample &s : samples) {
        if (s.seconds < warmup)
            continue;
        fdMin = std::min(fdMin, double(s.fds));
        fdMax = std::max(fdMax, double(s.fds));
    }
    std::printf("\n%d s of use (seed %d), %lld steps of the hands, CPU %.1f%% of one core\n",
                seconds, seed, steps, 100.0 * (processCpuSeconds() - cpuBefore) / seconds);
    std::printf("%.1f log lines a second, the node left %lld times and logged in again %lld\n",
                double(logged) / seconds, leaves, returns);
    std::printf("RSS %.2f MB at the start, %.2f MB at the end\n", samples.front().rss,
                samples.back().rss);
    std::printf("RSS slope after %d s: %.2f MB/h (goal at most 1)\n", warmup, rssSlope);
    std::printf("heap in use: %.2f MB at the start, %.2f MB at the end, slope after %d s: %.2f "
                "MB/h\n",
                samples.front().heap, samples.back().heap, warmup,
                slopePerHour(samples, warmup, &Sample::heap));
    std::printf("descriptors after %d s: %.0f to %.0f\n", warmup, fdMin, fdMax);
    if (keep > 0) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    stage.disconnectFromServer();
    return 0;
}
