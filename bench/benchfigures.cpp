/*
 * Measures and drives the benchmarks: CPU time and resident memory come from the operating system,
 * and timings are reduced to percentiles. CPU readings are running totals, so callers take one
 * before and one after and subtract. The waiting helpers keep Qt events flowing on the calling
 * thread meanwhile.
 */
#include "benchfigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

Spread spreadOf(std::vector<qint64> ns)
{
    if (ns.empty())
        return {};
    std::sort(ns.begin(), ns.end());
    const auto at = [&ns](double q) {
        // The tiny subtraction keeps an exact product on the lower rank: 200 samples at 0.99 give
        // 198, so index 197.
        const auto i = std::size_t(std::max(0.0, q * double(ns.size()) - 1e-9));
        return double(ns[std::min(i, ns.size() - 1)]) / 1e6;
    };
    return {at(0.5), at(0.99), double(ns.back()) / 1e6};
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    }
    return 0;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time are summed over all the process's threads.
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds()
{
    timespec t {};
    // Counts the calling thread alone, so both readings must be taken on the thread being
    // measured.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Sleeps between events, so the wait itself adds next to no CPU to the figures.
    loop.exec();
}

void useOffscreenUnlessSet()
{
    // Must run before the application object is built, which reads the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

void readIntOptions(const QStringList &args, const std::vector<std::pair<QString, int *>> &options)
{
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const auto known = std::find_if(options.cbegin(), options.cend(), [&](const auto &option) {
            return option.first == args.at(i);
        });
        if (known == options.cend())
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args.at(i)));
        else
            *known->second = std::max(1, args.at(i + 1).toInt());
    }
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with ms at
    // 0.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}
