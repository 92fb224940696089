// Prints what one received message line costs the client, logged in to a loopback server, with
// nothing listening to its verbose lines (as in the program) and with a listener: the verbose
// line is formatted only in the second case. Asserts nothing.

#include "bench/benchfigures.h"
#include "stars/starsclient.h"
#include "tools/starslite/starsserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Nanoseconds per line for `lines` events sent by the server in one write, from the write until
// the client has handed the last one on.
qint64 perLine(StarsServer &server, StarsClient &client, int lines)
{
    QByteArray burst;
    for (int i = 0; i < lines; ++i)
        burst += "Stage1>Vexlor _ChangedValue " + QByteArray::number(i) + " mm\n";
    int events = 0;
    QObject context;
    QObject::connect(&client, &StarsClient::anyEvent, &context, [&events] { ++events; });
    QElapsedTimer timer;
    timer.start();
    server.sendRaw(burst);
    if (!QTest::qWaitFor([&] { return events == lines; }, 60000))
        return -1;
    return timer.nsecsElapsed() / lines;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int lines = 20000;
    int rounds = 7;
    readIntOptions(app.arguments(),
                   {{QStringLiteral("--lines"), &lines}, {QStringLiteral("--rounds"), &rounds}});

    QTemporaryDir dir;
    QFile key(dir.filePath(QStringLiteral("bench.key")));
    if (!key.open(QIODevice::WriteOnly))
        return fail("no key file");
    key.write("k0\n");
    key.close();
    StarsServer server;
    if (!server.listen())
        return fail("the server does not listen");
    server.setKeyFile(key.fileName());
    server.setRecording(false);
    StarsClient client;
    client.setNodeName(QStringLiteral("Vexlor"));
    client.setKeyFile(key.fileName());
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(QString::number(server.port()));
    client.connectToStars();
    if (!QTest::qWaitFor([&] { return client.isConnected(); }, 10000))
        return fail("no log-in");

    std::printf("received event lines, %d per round, %d rounds (median, min) ns per line\n", lines,
                rounds);
    for (const bool listened : {false, true}) {
        QObject listener;
        qint64 formatted = 0;
        if (listened) {
            QObject::connect(&client,
                             qOverload<const QString &, const QColor &>(&StarsClient::vlog),
                             &listener, [&formatted] { ++formatted; });
        }
        std::vector<qint64> ns;
        for (int r = 0; r < rounds; ++r) {
            const qint64 each = perLine(server, client, lines);
            if (each < 0)
                return fail("the lines did not all arrive");
            ns.push_back(each);
        }
        std::sort(ns.begin(), ns.end());
        std::printf("  %-28s %8lld %8lld   verbose lines: %lld\n",
                    listened ? "vlog listened to:" : "nothing listens to vlog:",
                    static_cast<long long>(ns[ns.size() / 2]), static_cast<long long>(ns.front()),
                    static_cast<long long>(formatted));
    }
    return 0;
}
