// Prints how long this system takes to tell a client on 127.0.0.1 that its connection request was
// refused, that the peer closed, and that the peer reset the connection. Run it on Linux and under
// Wine to see which delays are the system's: the tests wait for these.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>

#include <functional>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// Milliseconds until `done` holds while the event loop runs, or -1 after `limitMs`.
qint64 until(const std::function<bool()> &done, int limitMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return timer.elapsed();
}

// The peer ends the accepted connection with `end`; how long until the client sees it.
qint64 peerEnds(const std::function<void(QTcpSocket &)> &end, bool withLine, QString &error)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    if (until([&] {
            return server.hasPendingConnections()
                && client.state() == QAbstractSocket::ConnectedState;
        })
        < 0)
        return -1;
    QTcpSocket *peer = server.nextPendingConnection();
    if (withLine) {
        // As a server that sends its challenge and ends the connection: the client reads the
        // line and answers it.
        QObject::connect(&client, &QIODevice::readyRead, &client, [&client] {
            client.readAll();
            client.write("answer\n");
        });
        peer->write("challenge\n");
        peer->flush();
    }
    end(*peer);
    const qint64 ms = until([&] { return client.state() == QAbstractSocket::UnconnectedState; });
    error = client.errorString();
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    quint16 freePort = 0;
    {
        QTcpServer taken;
        taken.listen(QHostAddress::LocalHost);
        freePort = taken.serverPort();
    }
    // By address, and by the names a configuration gives (looked up first).
    for (const QString &host :
         {QString(), QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        QTcpSocket refused;
        QString refusedError;
        QObject::connect(&refused, &QAbstractSocket::errorOccurred, &app,
                         [&] { refusedError = refused.errorString(); });
        if (host.isEmpty())
            refused.connectToHost(QHostAddress::LocalHost, freePort);
        else
            refused.connectToHost(host, freePort);
        // Some systems refuse within connectToHost() itself, before the event loop runs.
        const bool within = !refusedError.isEmpty();
        const qint64 refusedMs = until([&] { return !refusedError.isEmpty(); });
        out << "refused connection request to " << (host.isEmpty() ? "the address" : host) << ": "
            << refusedMs << " ms (" << refusedError << ")"
            << (within ? ", reported within connectToHost()" : "") << "\n";
    }

    QString error;
    const auto close = [](QTcpSocket &peer) { peer.close(); };
    const auto reset = [](QTcpSocket &peer) {
        // A zero linger time: the close sends a reset.
        const linger noLinger {1, 0};
#ifdef Q_OS_WIN
        ::setsockopt(SOCKET(peer.socketDescriptor()), SOL_SOCKET, SO_LINGER,
                     reinterpret_cast<const char *>(&noLinger), sizeof noLinger);
#else
        ::setsockopt(int(peer.socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger,
                     sizeof noLinger);
#endif
        peer.abort();
    };
    for (const bool withLine : {false, true}) {
        const char *after = withLine ? " after a line the client answers" : "";
        qint64 ms = peerEnds(close, withLine, error);
        out << "peer closed" << after << ": " << ms << " ms (" << error << ")\n";
        ms = peerEnds(reset, withLine, error);
        out << "peer reset" << after << ": " << ms << " ms (" << error << ")\n";
    }
    return 0;
}
