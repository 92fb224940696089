// The client's receive path: arbitrary bytes from the server in each log-in state, through a
// real loopback connection to a real panel. The first input byte picks the state the bytes
// arrive in (no challenge yet, key sent, logged in) and whether the server then closes the
// connection or resets it; the rest is sent as it stands, and the panel must take the connection
// down cleanly and show no attempt on a dead socket. Watches are configured, so that what
// arrives also goes through the follower of readings. Not through its panel: measuring a
// character the font lacks has Qt's font fallback allocate memory that the leak checker reports
// in the middle of a run.

#include "app/configstore.h"
#include "fuzzcheck.h"
#include "readings/watcher.h"
#include "readings/watchtable.h"
#include "stars/stars.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sanitizer/lsan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

QApplication *app = nullptr;
QTcpServer *server = nullptr;
Stars *stars = nullptr;
QTcpSocket *client = nullptr;
WatchTable *watches = nullptr;
Watcher *watcher = nullptr;

// Watches on the nodes the seeds name, with every option, and one on a node with a channel.
void setUpWatches()
{
    ConfigStore store;
    const char *const lines[] = {
        "X \"Stage X\" Stage2X ask=GetValue every=0.2 decimals=3 unit=mm",
        "B \"Busy\" Term1 event=Moved busy=Running",
        "C \"Channel\" A.b.c ask=Hello decimals=0",
        "S \"System\" System ask=flgon",
    };
    for (const char *line : lines) {
        const QString rest = QString::fromLatin1(line);
        store.set(QStringLiteral("WATCH"), rest.section(u' ', 0, 0), rest);
    }
    watches = new WatchTable;
    watches->load(store);
    fuzzCheck(watches->entries().size() == std::size(lines), "a watch was left out");
    watcher = new Watcher(stars);
    watcher->setup(*watches, [](const QString &node, const QString &text) {
        return stars->client()->sendCommand(QString(), node, text)
            == StarsClient::SendResult::Written;
    });
    QObject::connect(stars->client(), &StarsClient::starsIsReady, watcher, &Watcher::loggedIn);
    QObject::connect(stars->client(), &StarsClient::starsIsNotReady, watcher, &Watcher::loggedOut);
    QObject::connect(stars->client(), &StarsClient::anyEvent, watcher, &Watcher::takeEvent);
    QObject::connect(stars->client(), &StarsClient::anyAns, watcher, &Watcher::takeAnswer);
}

// Runs the event loop until `done` holds; a hang is a finding.
void waitFor(const std::function<bool()> &done, const char *what)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(20);
    while (!done()) {
        fuzzCheck(clock.elapsed() < 20000, what);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(discardMessage);
    // Taken down at exit in the order a program's main() would: the panel, then the application.
    static int appArgc = *argc;
    app = new QApplication(appArgc, *argv);
    static QTemporaryDir dir;
    fuzzCheck(dir.isValid(), "no temporary folder");
    QFile key(dir.filePath(QStringLiteral("fuzz.key")));
    fuzzCheck(key.open(QIODevice::WriteOnly) && key.write("k0\nk1\nk2\n") == 9, "no key file");
    key.close();

    server = new QTcpServer(app);
    fuzzCheck(server->listen(QHostAddress::LocalHost), "cannot listen on the loopback address");
    {
        // The font configuration, read when the first line edit lays out its text, loses a few
        // bytes inside the system's font library: not a finding of this program. An input that
        // keeps memory (a reading's text does) has the leak checker look at everything.
        __lsan::ScopedDisabler fontSetUp;
        stars = new Stars;
    }
    stars->hostLE->setText(QStringLiteral("127.0.0.1"));
    stars->portLE->setText(QString::number(server->serverPort()));
    stars->keyFileLE->setText(key.fileName());
    client = stars->findChild<QTcpSocket *>();
    fuzzCheck(client != nullptr, "the panel has no socket");
    setUpWatches();
    std::atexit([] {
        delete stars;
        stars = nullptr;
        delete watches;
        watches = nullptr;
        delete app;
        app = nullptr;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int state = data[0] % 3;
    const bool reset = (data[0] / 3) % 2 == 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    stars->connectToStars();
    waitFor([] { return server->hasPendingConnections(); }, "no connection arrived");
    QPointer<QTcpSocket> peer = server->nextPendingConnection();
    waitFor([] { return client->state() == QAbstractSocket::ConnectedState; },
            "the panel did not connect");

    if (state >= 1) {
        peer->write("7\n");
        waitFor([&] { return !peer || peer->canReadLine(); }, "no key line came");
    }
    if (state == 2 && peer) {
        peer->write(("System>" + stars->nameOnStarsLE->text() + " Ok:\n").toLatin1());
        waitFor([] { return stars->client()->isConnected(); }, "the log-in was not accepted");
    }

    if (peer) {
        peer->write(bytes);
        if (reset) {
            peer->flush();
            const struct linger hard
            {
                1, 0
            };
            setsockopt(peer->socketDescriptor(), SOL_SOCKET, SO_LINGER,
                       reinterpret_cast<const char *>(&hard), sizeof hard);
            peer->abort();
        } else {
            peer->disconnectFromHost();
        }
    }
    waitFor([] { return client->state() == QAbstractSocket::UnconnectedState; },
            "the panel kept a closed connection");
    fuzzCheck(!stars->client()->isConnected(), "logged in without a connection");
    fuzzCheck(stars->statusL->text() == QLatin1String("Disconnected"),
              "the panel shows a state other than Disconnected after the end");
    for (int i = 0; i < watcher->count(); ++i) {
        const Watch &watch = watcher->watch(i);
        const Watcher::Reading &reading = watcher->reading(i);
        fuzzCheck(watcher->isStale(i), "a reading is not stale after the end");
        fuzzCheck(reading.text.size() <= Watch::maxKeptLength, "a reading is kept unbounded");
        fuzzCheck(watch.shownText(reading.text).size()
                      <= Watch::maxShownLength + 1 + watch.unit.size(),
                  "a reading is shown longer than its bound");
    }
    delete peer;
    return 0;
}
