// Figures for a node that floods one reading: the real main window with one WATCH line, logged
// in to a loopback server in a thread of its own, and a node on that server sending events to
// System that the server relays to the program (flgon). For the length of the flood: the
// program's CPU (the process less the server's and the node's thread), the frames the display
// showed and how many of them updated the Readings panel, the resident memory before and after,
// and the last value shown against the last one sent.
//
// Prints figures only; nothing here judges them. The platform is the one QT_QPA_PLATFORM names
// (offscreen when unset).
//
//   bench_readings [--seconds S] [--rate N] [--texts 1]
//     --seconds  length of the flood (default 15)
//     --rate     events per second (default 5000), sent in batches every 10 ms
//     --texts    1: each value is three characters drawn from several scripts (CJK, Hangul,
//                Arabic, Devanagari, symbols) instead of a number, so that the labels keep
//                meeting characters the font may lack

#include "app/configstore.h"
#include "app/framepacer.h"
#include "bench/benchfigures.h"
#include "bench/serverthread.h"
#include "mapping/body.h"
#include "readings/readingspanel.h"
#include "stars/stars.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr int batchMs = 10;

// The node, living beside the server in the server's thread, made there.
class Node : public QObject
{
public:
    Node(StarsServer &server, int rate, bool texts)
        : rate_(rate)
        , texts_(texts)
    {
        // Once the program follows the node, its events reach the program.
        connect(&server, &StarsServer::messageReceived, this,
                [this](const QString &, const QByteArray &line) {
                    if (line == "Vexlor>System flgon Stage")
                        followed_ = true;
                });
        connect(&node_, &QTcpSocket::readyRead, this, [this] {
            while (node_.canReadLine()) {
                const QByteArray line = node_.readLine();
                if (!nodeLoggedIn_ && !line.startsWith("System>"))
                    node_.write(QByteArray("Stage ") + ServerThread::key + '\n');
                else
                    nodeLoggedIn_ = true;
            }
        });
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Node::sendBatch);
    }

    void connectTo(quint16 port) { node_.connectToHost(QHostAddress::LocalHost, port); }
    [[nodiscard]] bool ready() const { return nodeLoggedIn_ && followed_; }

    void startFlood(int ms)
    {
        cpuAtStart_ = threadCpuSeconds();
        length_ = ms;
        clock_.start();
        timer_.start(batchMs);
    }
    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] long long sent() const { return sent_; }
    [[nodiscard]] double cpuSeconds() const { return cpu_; }
    // The value last sent; read once done() holds.
    [[nodiscard]] QString lastValue() const { return QString::fromUtf8(lastValue_); }

private:
    // Catches up with the rate whenever the timer comes late.
    void sendBatch()
    {
        const qint64 elapsed = std::min<qint64>(clock_.elapsed(), length_);
        const long long due = (long long)rate_ * elapsed / 1000;
        QByteArray batch;
        while (sent_ < due) {
            ++sent_;
            // A value that changes at every event, with more digits than shown.
            lastValue_ = texts_ ? randomText() : QByteArray::number(double(sent_) / 1000.0, 'f', 4);
            batch += "Stage>System _ChangedValue " + lastValue_ + '\n';
        }
        node_.write(batch);
        if (elapsed >= length_) {
            timer_.stop();
            node_.flush();
            cpu_ = threadCpuSeconds() - cpuAtStart_;
            done_ = true;
        }
    }

    static QByteArray randomText()
    {
        static const std::pair<char16_t, char16_t> scripts[] = {{0x4E00, 0x9FFF},
                                                                {0xAC00, 0xD7A3},
                                                                {0x0620, 0x064A},
                                                                {0x0905, 0x0939},
                                                                {0x2600, 0x26FF}};
        QString text;
        for (int i = 0; i < 3; ++i) {
            const auto &[first, last] = scripts[QRandomGenerator::global()->bounded(5)];
            text += QChar(char16_t(QRandomGenerator::global()->bounded(int(first), int(last) + 1)));
        }
        return text.toUtf8();
    }

    QTcpSocket node_;
    QTimer timer_;
    QElapsedTimer clock_;
    int rate_ = 0;
    bool texts_ = false;
    QByteArray lastValue_;
    qint64 length_ = 0;
    std::atomic<bool> nodeLoggedIn_ {false};
    std::atomic<bool> followed_ {false};
    std::atomic<bool> done_ {false};
    std::atomic<long long> sent_ {0};
    double cpuAtStart_ = 0;
    std::atomic<double> cpu_ {0};
};

int run(int seconds, int rate, bool texts)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail("no temporary directory");
    ServerThread server(dir.filePath(QStringLiteral("bench.key")));
    if (server.error())
        return fail(server.error());
    std::unique_ptr<Node> node;
    server.run([&](StarsServer &s) {
        // The flood kept whole would grow the memory the figures take.
        s.setRecording(false);
        node = std::make_unique<Node>(s, rate, texts);
    });
    // On its thread, before the server goes.
    const auto dropNode = qScopeGuard([&] { server.run([&](StarsServer &) { node.reset(); }); });

    const QString path = dir.filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    const QByteArray config = "Name_On_STARS Vexlor\nSTARS_Server 127.0.0.1\nSTARS_Port "
        + QByteArray::number(server.port()) + "\nKey_File_Name \"" + server.keyFile().toUtf8()
        + "\"\nWATCH X \"Stage X\" Stage decimals=3 unit=mm\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config) < 0)
        return fail("cannot write the configuration");
    file.close();
    ConfigStore store;
    if (!store.read(path))
        return fail("cannot read the configuration");

    Body body(store);
    body.show();
    auto *panel = body.findChild<ReadingsPanel *>();
    if (!panel)
        return fail("the window has no Readings panel");
    server.run([&](StarsServer &s) { node->connectTo(s.port()); });
    if (!waitUntil([&] { return body.stars_->client()->isConnected() && node->ready(); }, 10000))
        return fail("the program or the node did not log in");
    // Settled: the window laid out and painted once.
    runEventLoopFor(500);

    long long frames = 0;
    QObject::connect(&FramePacer::instance(), &FramePacer::frame, &body, [&] { ++frames; });
    const long long updatesBefore = panel->updates();
    const long rssBefore = residentKiB();
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    server.run([&](StarsServer &) { node->startFlood(seconds * 1000); });
    // The program's own loop, with no wake-up of the benchmark's.
    runEventLoopFor(seconds * 1000);
    if (!waitUntil([&] { return node->done(); }, 5000))
        return fail("the flood did not end");
    // Whatever was sent is taken in and shown.
    const QString last
        = (texts ? node->lastValue() : QString::number(double(node->sent()) / 1000.0, 'f', 3))
        + QStringLiteral(" mm");
    const bool shown = waitUntil([&] { return panel->valueLabel(0)->text() == last; }, 5000);
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double programCpu = processCpuSeconds() - cpuBefore - node->cpuSeconds();
    const long rssAfter = residentKiB();
    const long long updates = panel->updates() - updatesBefore;

    std::printf("one WATCH, one node sending %d events/s to System, relayed by flgon; %d s; "
                "values: %s; platform %s\n\n",
                rate, seconds, texts ? "texts of three characters from five scripts" : "numbers",
                qPrintable(QGuiApplication::platformName()));
    std::printf("events sent                 %lld (%.0f/s)\n", node->sent(),
                double(node->sent()) / seconds);
    std::printf("program CPU                 %.2f s of %.2f s wall: %.1f%% of a core\n", programCpu,
                wallSeconds, 100.0 * programCpu / wallSeconds);
    std::printf("server and node thread CPU  %.2f s (left out of the program's)\n",
                node->cpuSeconds());
    std::printf("frames                      %lld (%.1f/s)\n", frames, frames / wallSeconds);
    std::printf("panel updates               %lld (%.1f/s)\n", updates, updates / wallSeconds);
    std::printf("resident memory             %ld KiB before, %ld KiB after (%+ld KiB)\n", rssBefore,
                rssAfter, rssAfter - rssBefore);
    std::printf("last value shown            \"%s\" (last sent \"%s\")%s\n",
                qPrintable(panel->valueLabel(0)->text()), qPrintable(last),
                shown ? "" : "  NOT THE LAST ONE");
    return shown ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    VirtualGamepad::setHeadlessHints();
    int seconds = 15;
    int rate = 5000;
    int texts = 0;
    readIntOptions(QCoreApplication::arguments(),
                   {{"--seconds", &seconds}, {"--rate", &rate}, {"--texts", &texts}});
    return run(seconds, rate, texts == 1);
}
