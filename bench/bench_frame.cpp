// Figures for one frame of the display under a storm of changes: the log panel, full at its 2000
// lines, takes the lines of one frame and is painted; a grid of reading labels, as the controller
// panels hold them, takes a new reading each and is painted. CPU time of the GUI thread per frame,
// split into taking the new content (the frame's flush) and painting it.
//
// Prints figures only; nothing here judges them. The platform is the one QT_QPA_PLATFORM names
// (offscreen when unset).
//
//   bench_frame [--frames N] [--lines N] [--labels N]
//     --frames  frames measured (default 600, ten seconds of a 60 Hz screen)
//     --lines   lines logged per frame (default 26: 1,600 a second at 60 frames)
//     --labels  reading labels changed per frame (default 32: 16 axes, value and interval)

#include "app/framepacer.h"
#include "bench/benchfigures.h"
#include "input/readinglabel.h"
#include "log/logarea.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Options
{
    int frames = 600;
    int lines = 26;
    int labels = 32;
};

Options parse(const QStringList &args)
{
    Options options;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const int value = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--frames"))
            options.frames = value;
        else if (args.at(i) == QLatin1String("--lines"))
            options.lines = value;
        else if (args.at(i) == QLatin1String("--labels"))
            options.labels = value;
        else
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args.at(i)));
    }
    return options;
}

// Paints what the frame changed, as the event loop does after a frame.
void paintNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

struct Cost
{
    std::vector<qint64> flush;
    std::vector<qint64> paint;
};

void printCost(const char *what, const Cost &cost)
{
    const Spread flush = spreadOf(cost.flush);
    const Spread paint = spreadOf(cost.paint);
    std::printf("%-34s %8.3f %8.3f %8.3f %8.3f\n", what, flush.p50, flush.p99, paint.p50,
                paint.p99);
}

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Options options = parse(QCoreApplication::arguments());

    // The log panel and the labels in one window, the panel about as large as the main window's.
    QWidget window;
    window.resize(900, 700);
    auto *column = new QVBoxLayout(&window);
    auto *grid = new QGridLayout;
    column->addLayout(grid);
    std::vector<ReadingLabel *> labels;
    for (int i = 0; i < options.labels; ++i) {
        auto *label = new ReadingLabel;
        label->setText(QStringLiteral("0"));
        grid->addWidget(label, i / 8, i % 8);
        labels.push_back(label);
    }
    auto *log = new LogArea;
    column->addWidget(log, 1);
    window.show();
    for (int i = 0; i < 2000; ++i)
        log->log(QStringLiteral("filler %1").arg(i), QColor(0, 0, 0));
    log->flush();
    paintNow();
    QCoreApplication::processEvents();

    // Neither part asks the pacer for frames here: each frame is taken by hand.
    Cost logCost;
    Cost labelCost;
    int line = 0;
    for (int frame = 0; frame < options.frames; ++frame) {
        for (int i = 0; i < options.lines; ++i, ++line) {
            log->log(
                QStringLiteral("Stars: Jog%1_%2 Move %3").arg(line % 4).arg(line % 3).arg(line),
                QColor(0, 0, 0));
        }
        double before = threadCpuSeconds();
        log->flush();
        double after = threadCpuSeconds();
        logCost.flush.push_back(qint64((after - before) * 1e9));
        before = after;
        paintNow();
        after = threadCpuSeconds();
        logCost.paint.push_back(qint64((after - before) * 1e9));

        for (std::size_t i = 0; i < labels.size(); ++i) {
            // A stick's reading, as an axis shows it, and the interval since its last change.
            labels[i]->showText(
                i % 2 ? QString::number((frame * 37 + int(i) * 11) % 60)
                      : QString::number(double((frame * 613 + int(i) * 97) % 65535) / 32767.0 - 1.0,
                                        'g', 6));
        }
        before = threadCpuSeconds();
        for (ReadingLabel *label : labels)
            label->flush();
        after = threadCpuSeconds();
        labelCost.flush.push_back(qint64((after - before) * 1e9));
        before = after;
        paintNow();
        after = threadCpuSeconds();
        labelCost.paint.push_back(qint64((after - before) * 1e9));
        // Whatever else the frame posted (layout requests, accessibility updates).
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();

    std::printf("%d frames, %d lines logged and %d reading labels changed per frame, log panel at "
                "2000 lines, platform %s\n\n",
                options.frames, options.lines, options.labels,
                qPrintable(QGuiApplication::platformName()));
    std::printf("%-34s %17s %17s\n", "thread CPU per frame (ms)", "take (flush)", "paint");
    std::printf("%-34s %8s %8s %8s %8s\n", "", "p50", "p99", "p50", "p99");
    printCost("log panel", logCost);
    printCost("reading labels", labelCost);
    return 0;
}
