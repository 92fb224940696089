// Figures for event dispatch in the main window:
//  1. end to end, with the example configuration, a logged-in client and a virtual controller:
//     the time from pressing X on the controller to the command line arriving at the server;
//  2. the cost of one call of the dispatch slot against assignment tables of growing size, and
//     the heap allocations it makes;
//  3. the same press to server with Poll_Interval 1, side by side with a bare SDL loop that polls
//     every millisecond and writes the line to its socket itself (same kind of virtual
//     controller, same server), in alternating rounds of one run; after each round's presses,
//     the CPU each takes with four controllers connected and still.
// Prints figures only; nothing here judges them.
//
//   bench_dispatch [PRESSES]   (default 1000 for 1; section 3 takes PRESSES / 2 of each)

#include "app/configstore.h"
#include "bench/arrivals.h"
#include "bench/benchfigures.h"
#include "bench/paddriver.h"
#include "bench/serverthread.h"
#include "input/pad.h"
#include "mapping/body.h"
#include "mapping/buttoncatalogue.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMetaMethod>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <SDL3/SDL.h>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Heap allocations are counted where they happen. Qt's strings and lists take their memory from
// malloc directly, not through operator new, so on glibc malloc itself is wrapped as well; the
// two counters are kept apart (operator new reaches malloc, so a new is counted by both).
namespace allocs {

thread_local bool counting = false;
std::atomic<long long> news {0};
std::atomic<long long> mallocs {0};

struct Scope
{
    Scope()
    {
        news = 0;
        mallocs = 0;
        counting = true;
    }
    ~Scope() { counting = false; }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

void *allocate(std::size_t size)
{
    if (counting)
        ++news;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *allocateAligned(std::size_t size, std::align_val_t align)
{
    if (counting)
        ++news;
    void *p = nullptr;
    if (posix_memalign(&p, std::max(sizeof(void *), std::size_t(align)), size ? size : 1) != 0)
        throw std::bad_alloc();
    return p;
}

} // namespace allocs

void *operator new(std::size_t size)
{
    return allocs::allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocs::allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocs::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocs::allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void *operator new(std::size_t size, std::align_val_t align)
{
    return allocs::allocateAligned(size, align);
}
void *operator new[](std::size_t size, std::align_val_t align)
{
    return allocs::allocateAligned(size, align);
}
void operator delete(void *p) noexcept
{
    std::free(p);
}
void operator delete[](void *p) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void *p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

#ifdef __GLIBC__
extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *p, std::size_t size);
void __libc_free(void *p);

void *malloc(std::size_t size)
{
    if (allocs::counting)
        ++allocs::mallocs;
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size)
{
    if (allocs::counting)
        ++allocs::mallocs;
    return __libc_calloc(count, size);
}
void *realloc(void *p, std::size_t size)
{
    if (allocs::counting)
        ++allocs::mallocs;
    return __libc_realloc(p, size);
}
void free(void *p)
{
    __libc_free(p);
}
}
constexpr bool mallocCounted = true;
#else
constexpr bool mallocCounted = false;
#endif

namespace {

const QString expectedLog = QStringLiteral("Stars: Shutter SetValue 1");
const QByteArray expectedLine = "Vexlor>Shutter SetValue 1";
constexpr int sdlButtonA = 0;
constexpr int sdlButtonX = 2;
constexpr int sdlButtonY = 3;

// The example configuration, for the server on 127.0.0.1 at `port` and the given key file.
bool readExample(ConfigStore &store, quint16 port, const QString &keyFile)
{
    if (!store.read(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"))) {
        std::fprintf(stderr, "cannot read the example configuration\n");
        return false;
    }
    const QString portText = QString::number(port);
    store.set(QStringLiteral("STARS_Server"), QStringLiteral("127.0.0.1"),
              QStringLiteral("127.0.0.1"));
    store.set(QStringLiteral("STARS_Port"), portText, portText);
    store.set(QStringLiteral("Key_File_Name"), keyFile, keyFile);
    return true;
}

// End to end, press to server: press and release X on a virtual controller, press after press. The
// server runs in a thread of its own, as a real server runs in a process of its own: a line counts
// as arrived when the server thread reads it, not when the program's event loop gets round to it.
int measureEndToEnd(const QTemporaryDir &dir, int presses)
{
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> arrivedAt {-1};
    std::atomic<int> unexpectedLines {0};

    ServerThread server(dir.filePath(QStringLiteral("bench.key")));
    if (server.error())
        return fail(server.error());
    server.onLine([&](const QByteArray &line) {
        if (line == expectedLine)
            arrivedAt = clock.nsecsElapsed();
        else if (server.loggedIn())
            ++unexpectedLines;
    });

    ConfigStore store;
    if (!readExample(store, server.port(), server.keyFile()))
        return 1;

    Body body(store);
    body.show();
    if (!waitUntil([&server] { return server.loggedIn(); })) {
        std::fprintf(stderr, "no log-in at the server\n");
        return 1;
    }
    VirtualGamepad pad(QStringLiteral("Bench Pad"));
    if (!waitUntil([&body] { return body.padsLayout_->count() > 0; })) {
        std::fprintf(stderr, "the controller did not connect\n");
        return 1;
    }
    QLabel *xValue = panelValueLabel(body, 0, QStringLiteral("x"));
    if (!xValue) {
        std::fprintf(stderr, "no value label for x in the controller panel\n");
        return 1;
    }

    qint64 dispatchedAt = -1;
    QObject::connect(&body, &Body::log, &body, [&](const QString &msg) {
        if (msg == expectedLog)
            dispatchedAt = clock.nsecsElapsed();
    });

    std::vector<qint64> total;
    std::vector<qint64> toDispatch;
    std::vector<qint64> toServer;
    total.reserve(std::size_t(presses));
    toDispatch.reserve(std::size_t(presses));
    toServer.reserve(std::size_t(presses));
    for (int i = 0; i < presses; ++i) {
        // A random offset from the pump's tick, so that the wait for the next poll is spread
        // over the whole 10 ms as it is for a person pressing a button.
        bool offsetDone = false;
        QTimer::singleShot(QRandomGenerator::global()->bounded(10), Qt::PreciseTimer, &body,
                           [&offsetDone] { offsetDone = true; });
        waitUntil([&offsetDone] { return offsetDone; });

        dispatchedAt = -1;
        arrivedAt = -1;
        const qint64 pressedAt = clock.nsecsElapsed();
        pad.setButton(sdlButtonX, true);
        if (!waitUntil([&arrivedAt] { return arrivedAt.load() >= 0; })) {
            std::fprintf(stderr, "press %d: no line at the server\n", i + 1);
            return 1;
        }
        total.push_back(arrivedAt - pressedAt);
        toDispatch.push_back(dispatchedAt - pressedAt);
        toServer.push_back(arrivedAt - dispatchedAt);

        // The release must be taken by the pump before the next press, or SDL sees no change.
        pad.setButton(sdlButtonX, false);
        if (!waitUntil([xValue] { return latestText(xValue) == QLatin1String("0"); })) {
            std::fprintf(stderr, "press %d: the release was not seen\n", i + 1);
            return 1;
        }
    }

    const Spread t = spreadOf(total);
    const Spread d = spreadOf(toDispatch);
    const Spread s = spreadOf(toServer);
    std::printf("1. press of X to \"%s\" at the server, %d presses (example configuration, "
                "logged in, 127.0.0.1)\n",
                expectedLine.constData(), presses);
    std::printf("   %-40s median %7.3f ms   p99 %7.3f ms   max %7.3f ms\n",
                "press -> line at server", t.p50, t.p99, t.max);
    std::printf("   %-40s median %7.3f ms   p99 %7.3f ms   max %7.3f ms\n",
                "  press -> its log line shown", d.p50, d.p99, d.max);
    std::printf("   %-40s median %7.3f ms   p99 %7.3f ms   max %7.3f ms\n",
                "  log line shown -> line at server", s.p50, s.p99, s.max);
    std::printf("   other lines received during the run: %d (releases send nothing)\n",
                unexpectedLines.load());
    return 0;
}

// Cost of one dispatch: the dispatch slot called directly, against tables of `size` assignments.
struct SizeFigures
{
    int size = 0;
    double nullNs = 0;
    double otherTriggerNs = 0;
    double failingNs = 0;
    double matchNs = 0;
    double nullAllocs = 0;
    double otherTriggerAllocs = 0;
    double failingAllocs = 0;
    double matchAllocs = 0;
    double otherTriggerNews = 0;
    double failingNews = 0;
    double matchNews = 0;
    int matchLogLines = 0;
    int matchCalls = 0;
    double matchFirstNs = 0;
    double matchFirstAllocs = 0;
    double logLineNs = 0;
    double sendNs = 0;
    double logLineAllocs = 0;
    double sendAllocs = 0;
};

ConfigStore tableStore(int size, quint16 port)
{
    ConfigStore store;
    const auto add = [&store](const QString &key, const QString &rest) {
        store.set(key, rest.section(QLatin1Char(' '), 0, 0), rest);
    };
    add(QStringLiteral("ACTION"), QStringLiteral(R"(Ac01 "Shutter In" Shutter "SetValue 1")"));
    add(QStringLiteral("BUTTON"), QStringLiteral(R"(B_A "a" "A")"));
    add(QStringLiteral("BUTTON"), QStringLiteral(R"(B_X "x" "X")"));
    add(QStringLiteral("BUTTON"), QStringLiteral(R"(B_Y "y" "Y")"));
    add(QStringLiteral("CONTROLLER"), QStringLiteral(R"(CTRL3 "*" "*")"));
    // Every assignment but the last waits for Y to equal 2, which a button never does; the last
    // fires on a press of A.
    for (int i = 1; i < size; ++i)
        add(QStringLiteral("ASSIGN"), QStringLiteral("N%1 CTRL3 B_Y 0 2 Ac01").arg(i));
    add(QStringLiteral("ASSIGN"), QStringLiteral("Hit CTRL3 B_A 0 1 Ac01"));
    const QString portText = QString::number(port);
    add(QStringLiteral("STARS_Server"), QStringLiteral("127.0.0.1"));
    add(QStringLiteral("STARS_Port"), portText);
    return store;
}

int measureDispatch(int size, SizeFigures &figures)
{
    // A server that accepts the connection but never logs the client in: commands are dropped.
    StarsServer server;
    server.setMisbehaviour(StarsServer::Misbehaviour::Silent);
    if (!server.listen())
        return 1;
    const ConfigStore store = tableStore(size, server.port());
    ButtonCatalogue buttons;
    buttons.load(store);

    Body body(store);
    body.show();
    int logLines = 0;
    QObject::connect(&body, &Body::log, &body, [&logLines] { ++logLines; });
    VirtualGamepad virtualPad(QStringLiteral("Dispatch Pad"));
    if (!waitUntil([&body] { return body.padsLayout_->count() > 0; })) {
        std::fprintf(stderr, "the controller did not connect\n");
        return 1;
    }
    QCoreApplication::processEvents();
    // The pump's connection line is no dispatch.
    logLines = 0;
    SDL_Gamepad *handle = SDL_OpenGamepad(virtualPad.instanceId());
    if (!handle) {
        std::fprintf(stderr, "cannot open the virtual controller: %s\n", SDL_GetError());
        return 1;
    }
    Pad pad(virtualPad.instanceId(), handle, 0, QStringLiteral("Dispatch Pad"), QString(),
            QStringLiteral("CTRL3"), &buttons);

    const QMetaObject *meta = body.metaObject();
    const QMetaMethod slot = meta->method(meta->indexOfMethod("padStatChanged(Pad*)"));
    if (!slot.isValid()) {
        std::fprintf(stderr, "no slot padStatChanged(Pad*)\n");
        return 1;
    }
    const auto dispatch
        = [&body, &slot](Pad *p) { slot.invoke(&body, Qt::DirectConnection, Q_ARG(Pad *, p)); };
    // The element that changed last, pressed: release and press it again.
    const auto makeLast = [&pad](int sdlButton) {
        pad.updateButton(sdlButton, false, 0);
        pad.updateButton(sdlButton, true, 0);
    };
    // Best of five rounds of `count` calls, in ns per call; allocations per call of the last one.
    const auto run = [&dispatch](Pad *p, int count, double &allocsPerCall, double &newsPerCall) {
        for (int i = 0; i < std::min(count, 100); ++i)
            dispatch(p);
        double best = 0;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer clock;
            allocs::Scope scope;
            clock.start();
            for (int i = 0; i < count; ++i)
                dispatch(p);
            const double ns = double(clock.nsecsElapsed()) / count;
            allocsPerCall = double(allocs::mallocs) / count;
            newsPerCall = double(allocs::news) / count;
            best = round == 0 ? ns : std::min(best, ns);
        }
        return best;
    };

    const int count = std::max(2000, 10'000'000 / size);
    double unusedNews = 0;
    figures.size = size;
    figures.nullNs = run(nullptr, count, figures.nullAllocs, unusedNews);
    makeLast(sdlButtonX);
    figures.otherTriggerNs = run(&pad, count, figures.otherTriggerAllocs, figures.otherTriggerNews);
    makeLast(sdlButtonY);
    figures.failingNs = run(&pad, count, figures.failingAllocs, figures.failingNews);
    const int logLinesBefore = logLines;
    makeLast(sdlButtonA);
    // The log panel keeps 2000 lines: the first dispatches fill it, the measured ones each drop
    // the oldest line as they add theirs, as in a long session.
    constexpr int matchCount = 400;
    const auto timed = [](int count, double &allocsPerCall, const std::function<void()> &call) {
        QElapsedTimer clock;
        allocs::Scope scope;
        clock.start();
        for (int i = 0; i < count; ++i)
            call();
        allocsPerCall = double(allocs::mallocs) / count;
        return double(clock.nsecsElapsed()) / count;
    };
    figures.matchFirstNs = timed(matchCount, figures.matchFirstAllocs, [&] { dispatch(&pad); });
    for (int i = matchCount; i < 2000; ++i)
        dispatch(&pad);
    figures.matchNs = run(&pad, matchCount, figures.matchAllocs, figures.matchNews);
    figures.matchLogLines = logLines - logLinesBefore;
    figures.matchCalls = 2000 + 100 + 5 * matchCount;
    // The two parts of firing an action, each alone, with the panel still full.
    figures.logLineNs = timed(matchCount, figures.logLineAllocs, [&body] {
        body.logA_->log(QStringLiteral("Stars: Shutter SetValue 1"), QColor(0, 0, 0));
    });
    figures.sendNs = timed(matchCount, figures.sendAllocs, [&body] {
        body.stars_->client()->sendCmd(QString(), QStringLiteral("Shutter"),
                                       QStringLiteral("SetValue 1"));
    });
    if (logLinesBefore != 0)
        std::fprintf(stderr, "size %d: %d log lines from dispatches that should match nothing\n",
                     size, logLinesBefore);
    return 0;
}

// Presses and releases X on a virtual controller from a thread of its own, as a hand would, at a
// random moment of the poll period, and takes the time from each press to its line at the server.
class Presser
{
public:
    Presser(VirtualGamepad &pad, Arrivals &arrivals, const QElapsedTimer &clock, int presses)
        : pad_(pad)
        , arrivals_(arrivals)
        , clock_(clock)
        , presses_(presses)
    {
        latencies_.reserve(std::size_t(presses_));
    }

    void start() { driver_.start(); }
    [[nodiscard]] bool finished() const { return driver_.finished(); }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] const std::vector<qint64> &latencies() const { return latencies_; }
    [[nodiscard]] int missed() const { return missed_; }

private:
    // One press and release; false when the run is over.
    bool press()
    {
        std::this_thread::sleep_for(
            std::chrono::microseconds(QRandomGenerator::global()->bounded(2000)));
        const long long seen = arrivals_.count();
        const qint64 pressedAt = clock_.nsecsElapsed();
        pad_.setButton(sdlButtonX, true);
        const qint64 arrivedAt = arrivals_.waitFor(expectedLine, seen, std::chrono::seconds(2));
        if (arrivedAt >= 0)
            latencies_.push_back(arrivedAt - pressedAt);
        // A press whose line never came is counted, and the run ends after a few of them.
        else if (++missed_ > 5)
            failed_ = true;
        // The release must be taken by a poll before the next press, or SDL sees none.
        pad_.setButton(sdlButtonX, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        return ++pressed_ < presses_ && !failed_;
    }

    VirtualGamepad &pad_;
    Arrivals &arrivals_;
    const QElapsedTimer &clock_;
    const int presses_;
    int pressed_ = 0;
    std::vector<qint64> latencies_;
    std::atomic<bool> failed_ {false};
    std::atomic<int> missed_ {0};
    // Last: its thread, which uses the members above, ends first.
    PadDriver driver_ {[this] { return press(); }};
};

// Controllers connected and still for the idle figures, the pressed one included.
constexpr int idlePads = 4;
constexpr int idleMs = 2000;

// Percent of one core the process takes while `run` runs.
double cpuPercentDuring(const std::function<void()> &run)
{
    const double before = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    run();
    return 100.0 * (processCpuSeconds() - before) / (double(wall.nsecsElapsed()) / 1e9);
}

// One round of the program with Poll_Interval 1: the example configuration, logged in, one
// virtual controller, presses from a thread of their own.
int vexlorRound(ServerThread &server, Arrivals &arrivals, const QElapsedTimer &clock, int presses,
                std::vector<qint64> &latencies, int &missed, std::vector<double> &idle)
{
    ConfigStore store;
    if (!readExample(store, server.port(), server.keyFile()))
        return 1;
    store.set(QStringLiteral("Poll_Interval"), QStringLiteral("1"), QStringLiteral("1"));

    VirtualGamepad::setHeadlessHints();
    Body body(store);
    body.show();
    if (!waitUntil(
            [&server] { return server.loggedInNodes().contains(QStringLiteral("Vexlor")); })) {
        std::fprintf(stderr, "no log-in at the server\n");
        return 1;
    }
    VirtualGamepad pad(QStringLiteral("Bench Pad"));
    if (!waitUntil([&body] { return body.padsLayout_->count() > 0; })) {
        std::fprintf(stderr, "the controller did not connect\n");
        return 1;
    }
    waitUntil([] { return false; }, 100);
    Presser presser(pad, arrivals, clock, presses);
    presser.start();
    waitUntil([&presser] { return presser.finished(); }, presses * 1000);
    if (!presser.finished() || presser.failed()) {
        std::fprintf(stderr, "a press of the program's round did not reach the server\n");
        return 1;
    }
    latencies.insert(latencies.end(), presser.latencies().begin(), presser.latencies().end());
    missed += presser.missed();

    std::vector<std::unique_ptr<VirtualGamepad>> still;
    for (int i = 1; i < idlePads; ++i)
        still.push_back(std::make_unique<VirtualGamepad>(QStringLiteral("Still Pad %1").arg(i)));
    if (!waitUntil([&body] { return body.padsLayout_->count() == idlePads; })) {
        std::fprintf(stderr, "the still controllers did not connect\n");
        return 1;
    }
    waitUntil([] { return false; }, 200);
    idle.push_back(cpuPercentDuring([] { runEventLoopFor(idleMs); }));
    return 0;
}

// A blocking TCP connection on 127.0.0.1, logged in as the program's node.
int connectBare(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    // As the program's client does: no line waits for the acknowledgement of the one before.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // The challenge line, then the key line; the answer ends the log-in.
    const auto readLine = [fd] {
        QByteArray line;
        char c = 0;
        while (::recv(fd, &c, 1, 0) == 1 && c != '\n')
            line.append(c);
        return line;
    };
    readLine();
    const QByteArray key = QByteArray("Vexlor ") + ServerThread::key + '\n';
    if (::send(fd, key.constData(), std::size_t(key.size()), MSG_NOSIGNAL) != key.size()
        || !readLine().endsWith("Ok:")) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One round of the bare loop: SDL_PollEvent until the queue is empty, writing the command line
// for a press of X, then SDL_Delay(1).
int bareRound(ServerThread &server, Arrivals &arrivals, const QElapsedTimer &clock, int presses,
              std::vector<qint64> &latencies, int &missed, std::vector<double> &idle)
{
    VirtualGamepad::setHeadlessHints();
    if (!SDL_Init(SDL_INIT_GAMEPAD)) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    const auto quit = qScopeGuard([] { SDL_Quit(); });
    const int fd = connectBare(server.port());
    if (fd < 0) {
        std::fprintf(stderr, "the bare loop cannot log in\n");
        return 1;
    }
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    const QByteArray line = expectedLine + '\n';
    int failed = 0;
    {
        VirtualGamepad pad(QStringLiteral("Bench Pad"));
        Presser presser(pad, arrivals, clock, presses);
        SDL_Gamepad *gamepad = nullptr;
        QElapsedTimer opened;
        bool started = false;
        while (!presser.finished()) {
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
                if (event.type == SDL_EVENT_GAMEPAD_ADDED && !gamepad) {
                    gamepad = SDL_OpenGamepad(event.gdevice.which);
                    opened.start();
                } else if (event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN
                           && event.gbutton.button == sdlButtonX) {
                    ::send(fd, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL);
                }
            }
            // As in the program's round: the first readings after opening pass first.
            if (gamepad && !started && opened.elapsed() > 100) {
                presser.start();
                started = true;
            }
            SDL_Delay(1);
        }
        failed = presser.failed();
        missed += presser.missed();
        latencies.insert(latencies.end(), presser.latencies().begin(), presser.latencies().end());

        // The same loop with every controller opened and still.
        std::vector<std::unique_ptr<VirtualGamepad>> still;
        for (int i = 1; i < idlePads; ++i) {
            still.push_back(
                std::make_unique<VirtualGamepad>(QStringLiteral("Still Pad %1").arg(i)));
        }
        std::vector<SDL_Gamepad *> stillGamepads;
        const auto pollFor = [&stillGamepads](int ms) {
            QElapsedTimer polling;
            polling.start();
            while (polling.elapsed() < ms) {
                SDL_Event event;
                while (SDL_PollEvent(&event)) {
                    if (event.type == SDL_EVENT_GAMEPAD_ADDED
                        && !SDL_GetGamepadFromID(event.gdevice.which))
                        stillGamepads.push_back(SDL_OpenGamepad(event.gdevice.which));
                }
                SDL_Delay(1);
            }
        };
        pollFor(200);
        idle.push_back(cpuPercentDuring([&pollFor] { pollFor(idleMs); }));
        for (SDL_Gamepad *still : stillGamepads)
            SDL_CloseGamepad(still);
        if (gamepad)
            SDL_CloseGamepad(gamepad);
    }
    if (failed) {
        std::fprintf(stderr, "a press of the bare loop did not reach the server\n");
        return 1;
    }
    return 0;
}

double loadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

int measureAgainstBareLoop(const QTemporaryDir &dir, int presses)
{
    QElapsedTimer clock;
    clock.start();
    Arrivals arrivals;
    ServerThread server(dir.filePath(QStringLiteral("bare.key")));
    if (server.error())
        return fail(server.error());
    server.onLine([&](const QByteArray &line) {
        if (line == expectedLine)
            arrivals.mark(line, clock.nsecsElapsed());
    });
    const double loadBefore = loadAverage();
    constexpr int rounds = 4;
    const int perRound = std::max(1, presses / rounds);
    std::vector<qint64> vexlor;
    std::vector<qint64> bare;
    int vexlorMissed = 0;
    int bareMissed = 0;
    std::vector<double> vexlorIdle;
    std::vector<double> bareIdle;
    for (int round = 0; round < rounds; ++round) {
        if (const int rc
            = vexlorRound(server, arrivals, clock, perRound, vexlor, vexlorMissed, vexlorIdle))
            return rc;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (const int rc = bareRound(server, arrivals, clock, perRound, bare, bareMissed, bareIdle))
            return rc;
    }
    const Spread v = spreadOf(vexlor);
    const Spread b = spreadOf(bare);
    std::printf("\n3. press of X to the line at the server, %d rounds of %d presses each, "
                "alternating (load average %.1f before, %.1f after)\n",
                rounds, perRound, loadBefore, loadAverage());
    std::printf("   %-40s median %7.3f ms   p99 %7.3f ms   max %7.3f ms\n",
                "Vexlor, Poll_Interval 1", v.p50, v.p99, v.max);
    std::printf("   %-40s median %7.3f ms   p99 %7.3f ms   max %7.3f ms\n",
                "bare SDL loop, SDL_Delay(1)", b.p50, b.p99, b.max);
    std::printf("   presses whose line never came: Vexlor %d, bare loop %d\n", vexlorMissed,
                bareMissed);
    std::printf("   %-40s median %7.2f      p99 %7.2f\n", "ratio Vexlor / bare loop",
                b.p50 > 0 ? v.p50 / b.p50 : 0.0, b.p99 > 0 ? v.p99 / b.p99 : 0.0);
    const auto mean = [](const std::vector<double> &values) {
        double sum = 0;
        for (const double value : values)
            sum += value;
        return values.empty() ? 0.0 : sum / double(values.size());
    };
    const auto range = [](const std::vector<double> &values) {
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        return values.empty() ? QString()
                              : QStringLiteral("%1-%2").arg(*low, 0, 'f', 2).arg(*high, 0, 'f', 2);
    };
    std::printf("   idle, %d controllers still, %d s per round: CPU, %% of one core\n", idlePads,
                idleMs / 1000);
    std::printf("   %-40s mean %7.2f      rounds %s\n", "Vexlor, Poll_Interval 1", mean(vexlorIdle),
                qPrintable(range(vexlorIdle)));
    std::printf("   %-40s mean %7.2f      rounds %s\n", "bare SDL loop, SDL_Delay(1)",
                mean(bareIdle), qPrintable(range(bareIdle)));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    VirtualGamepad::setHeadlessHints();
    const int presses = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1000;
    // Only the comparison with the bare loop, for repeating it alone.
    const bool onlyBare = argc > 2 && QByteArray(argv[2]) == "--bare-only";

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if (onlyBare)
        return measureAgainstBareLoop(dir, presses / 2);
    if (const int rc = measureEndToEnd(dir, presses))
        return rc;
    QCoreApplication::processEvents();

    std::vector<SizeFigures> all;
    for (int size : {10, 1000, 10000}) {
        SizeFigures figures;
        if (const int rc = measureDispatch(size, figures))
            return rc;
        all.push_back(figures);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::printf(
        "\n2. one call of Body::padStatChanged through its QMetaMethod, best of 5 rounds\n");
    std::printf("   null controller (the call alone): %.1f ns, %.2f allocations per call\n",
                all.front().nullNs, all.front().nullAllocs);
    std::printf("   allocations are counted at malloc%s and at operator new\n",
                mallocCounted ? " (Qt's containers allocate there)" : " (not available here)");
    std::printf("   %-8s %-34s %12s %14s %10s %10s\n", "table", "case", "ns/dispatch",
                "ns/assignment", "mallocs", "news");
    for (const SizeFigures &f : all) {
        const auto line
            = [&f](const char *what, double ns, double mallocsPerCall, double newsPerCall) {
                  std::printf("   %-8d %-34s %12.1f %14.3f %10.2f %10.2f\n", f.size, what, ns,
                              (ns - f.nullNs) / f.size, mallocsPerCall, newsPerCall);
              };
        line("none match: other trigger", f.otherTriggerNs, f.otherTriggerAllocs,
             f.otherTriggerNews);
        line("none match: trigger, value fails", f.failingNs, f.failingAllocs, f.failingNews);
        line("one matches: send (logged out)+log", f.matchNs, f.matchAllocs, f.matchNews);
    }
    std::printf("\n   the matching case in parts:\n");
    for (const SizeFigures &f : all) {
        std::printf("   table of %d: %d log lines for %d matching dispatches\n", f.size,
                    f.matchLogLines, f.matchCalls);
        std::printf("     first 400 dispatches, log panel filling up:  %12.1f ns  %6.2f mallocs\n",
                    f.matchFirstNs, f.matchFirstAllocs);
        std::printf("     LogArea::log alone, panel at 2000 lines:     %12.1f ns  %6.2f mallocs\n",
                    f.logLineNs, f.logLineAllocs);
        std::printf("     Stars::sendCmd alone, logged out:            %12.1f ns  %6.2f mallocs\n",
                    f.sendNs, f.sendAllocs);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return measureAgainstBareLoop(dir, presses / 2);
}
