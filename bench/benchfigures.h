#pragma once

#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

// What the benchmarks print: the spread of measured times, and CPU time.

// Median, 99th percentile and maximum, in milliseconds.
struct Spread
{
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

// The spread of times given in nanoseconds; all zero when there are none.
[[nodiscard]] Spread spreadOf(std::vector<qint64> ns);

// CPU time, user and system, of the whole process and of the calling thread, in seconds.
[[nodiscard]] double processCpuSeconds();
[[nodiscard]] double threadCpuSeconds();

// Resident memory of the process in KiB, from /proc; 0 where there is none.
[[nodiscard]] long residentKiB();

// Runs the event loop for `ms` milliseconds as the program's own loop runs when nothing happens,
// so that an idle figure holds no wake-ups of the benchmark's own.
void runEventLoopFor(int ms);

// Before the application is built: without a platform named in the environment, the window
// is drawn offscreen, so that a benchmark runs the same in a terminal as under a display.
void useOffscreenUnlessSet();

// Writes `content` to the file at `path`; whether all of it was written.
[[nodiscard]] bool writeFile(const QString &path, const QByteArray &content);

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
[[nodiscard]] bool waitFor(const std::function<bool()> &done, int ms);

// Reports what went wrong on standard error; returns 1, the exit status that says so.
int fail(const char *what);

// Reads the "--name value" pairs of the command line into the numbers named (a value below 1
// counts as 1); a name that is not among them is reported on standard error.
void readIntOptions(const QStringList &args, const std::vector<std::pair<QString, int *>> &options);
