#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

// A small STARS-like message server for tests, listening on 127.0.0.1 only.
//
// Log-in, as the real server does it: on every new connection it sends a challenge line
// (default "7"); the client answers "NODE KEY"; the server picks the expected key from the key
// file (every line a key, empty lines included, index = challenge modulo the number of keys,
// never negative) and answers "System>NODE Ok:" when the key matches, or "System>NODE Er: Bad key"
// and closes the connection when it does not. A node name that is logged in already is refused
// whatever the key, "System> Er: NODE already exists.", and that connection closed.
//
// After the log-in, a line "A>B text" from a client is relayed unchanged to the logged-in client
// whose node name is B's node part; lines for unknown nodes are only recorded (unless
// setBounceUnknown(true): then "System>A @text Er: B is down." comes back).
//
// Lines for "System": "flgon N" puts the sender N's events on its list and is answered
// "System>A @flgon Node N has been registered." ("Er: Node N is already in the list." when it was
// there); "flgoff N" takes them off, answered "Ok:" ("Er: N is not in the list." when they were
// not). An event "N>System _Name args" is relayed to every client with N (as N wrote itself,
// channel included) on its list, written "N>Client _Name args". When a node logs in or its
// connection ends, every client with exactly that node name on its list gets "N>Client
// _Connected" or "N>Client _Disconnected" (a channel name on the list gets neither). Other lines
// for System are only recorded. The list goes with the connection and holds at most
// maxFollowed nodes.
//
// A line from a client is at most maxLineLength bytes, its LF included; a client that sends a
// longer one is told nothing and its connection is closed, so whatever a peer sends, the server
// holds a bounded amount per client. The bound is four times the one the program keeps for the
// lines it takes from its server: a reply of the program may repeat such a line whole.
//
// Unless recording is switched off, every whole line the clients send is kept: receivedBytes()
// byte for byte, receivedLines() split at LF (without the LF). sendLine()/sendRaw() push text to
// every connected client; the Misbehaviour switch makes the server skip or break the log-in.
//
// A client may drop while the server writes to it (a failed flush reports the end at once): the
// loops that write walk a copy of the client list and skip the clients that have ended, so that
// the one handled at the moment stays valid whatever happens to the others.
//
// Typical use:
//   StarsServer server;
//   QVERIFY(server.listen());
//   server.setKeyFile(dir.filePath("node.key"));          // a file the test wrote
//   stars.portLE->setText(QString::number(server.port()));
//   stars.connectToStars();
//   QVERIFY(QTest::qWaitFor([&] { return server.loggedInNodes().contains("Vexlor"); }));
class StarsServer : public QObject
{
    Q_OBJECT

public:
    enum class Misbehaviour {
        None, // challenge, key check, acceptance or rejection
        NoChallenge, // send no challenge; key lines that arrive anyway are still checked
        Silent, // never send anything by itself (no challenge, no answer): the test scripts it
        NoAnswer, // send the challenge, record the key line, never answer it
        AcceptAnyKey, // accept whatever key line arrives
        RejectAll, // reject every key line
        CloseAfterChallenge, // send the challenge, then close the connection at once
        CloseOnKey, // close the connection when the key line arrives
        ResetAfterAcceptance, // accept the key, then reset the connection at once
    };

    // The longest line taken from a client, its LF included.
    static constexpr qsizetype maxLineLength = 256 * 1024;
    // The most nodes one client may follow with flgon.
    static constexpr qsizetype maxFollowed = 1024;

    explicit StarsServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1, on a free port when none is given.
    bool listen(quint16 port = 0);
    [[nodiscard]] QString errorString() const { return server_.errorString(); }
    [[nodiscard]] quint16 port() const { return server_.serverPort(); }

    // One key file for every node.
    void setKeyFile(const QString &path) { keyFile_ = path; }
    // One key file per node instead: FOLDER/NODE.key. A node name that could leave the folder
    // (empty, a path separator, a leading dot) has no key file and is rejected.
    void setKeyFolder(const QString &path) { keyFolder_ = path; }
    // The challenge line sent on connection, without its LF.
    void setChallenge(const QByteArray &challenge) { challenge_ = challenge; }
    void setMisbehaviour(Misbehaviour m) { misbehaviour_ = m; }
    void setBounceUnknown(bool on) { bounceUnknown_ = on; }
    // On (the default) the received lines are kept for receivedLines() and the like; a server
    // that runs for long (the starslite program) switches it off.
    void setRecording(bool on) { recording_ = on; }

    // Sends the text followed by LF, or the bytes exactly as given, to every connected client.
    void sendLine(const QByteArray &line);
    void sendRaw(const QByteArray &bytes);
    // Sends to the logged-in client with this node name only.
    void sendLineTo(const QString &node, const QByteArray &line);
    // Closes every client connection from the server side.
    void closeClients();
    // Resets every client connection (TCP RST): the client's next write finds it gone.
    void resetClients();
    // Streams this many bytes of 'x', with no LF, to every connected client, a piece at a time as
    // each socket drains, so that this process never holds more than two pieces of it.
    void flood(qint64 bytes);
    [[nodiscard]] qint64 floodBytesSent() const { return floodSent_; }
    // Off: the server stops taking bytes from its clients (existing and new connections), so
    // that what they write piles up on their side once the system's buffers are full.
    void setReading(bool on);
    // The system's receive buffer of each new connection, fixed (no growth); 0 leaves the system's
    // default. With reading off, a small one makes what clients write wait on their side.
    void setReceiveBufferSize(int bytes) { receiveBufferSize_ = bytes; }

    [[nodiscard]] int clientCount() const { return int(clients_.size()); }
    [[nodiscard]] QStringList loggedInNodes() const;
    [[nodiscard]] QByteArray receivedBytes() const;
    [[nodiscard]] QList<QByteArray> receivedLines() const { return receivedLines_; }
    // The lines received after the log-in (the key lines left out).
    [[nodiscard]] QList<QByteArray> messageLines() const { return messageLines_; }
    // The message lines that went to nodes: those to the server itself (flgon and the like) left
    // out.
    [[nodiscard]] QList<QByteArray> nodeLines() const;
    void clearReceived();

signals:
    void clientConnected();
    void clientDisconnected();
    void loggedIn(const QString &node);
    void rejected(const QByteArray &keyLine);
    // A log-in under a node name that another connection holds was refused.
    void alreadyConnected(const QString &node);
    void lineReceived(const QByteArray &line);
    // A line from a logged-in client (key lines never come here).
    void messageReceived(const QString &node, const QByteArray &line);
    // A client sent a line longer than maxLineLength; its connection is being closed. The node is
    // empty before the log-in.
    void lineTooLong(const QString &node);

private:
    struct Client
    {
        QPointer<QTcpSocket> socket;
        bool loggedIn = false;
        bool ended = false; // disconnected, taken out of clients_, its socket deleted later
        QString node;
        qint64 floodLeft = 0;
        // The senders whose events go to this client, as flgon named them.
        QList<QByteArray> followed;
    };
    using ClientPtr = std::shared_ptr<Client>;

    void onNewConnection();
    // Ends the connection with a TCP reset instead of the orderly end.
    static void reset(QTcpSocket &socket);
    void onDisconnected(QTcpSocket *socket);
    // Sends "NODE>Client EVENT" to every client that follows exactly this node.
    void tellFollowers(const QByteArray &node, const QByteArray &event);
    [[nodiscard]] bool nodeLoggedIn(const QString &node) const;
    void onReadyRead(QTcpSocket *socket);
    void onKeyLine(Client &client, const QByteArray &line);
    void onMessageLine(Client &client, const QByteArray &line);
    // A line for System: flgon, flgoff or an event to relay.
    void onSystemLine(Client &client, const QByteArray &from, const QByteArray &text);
    // Writes and flushes unless the client has ended; false when it has ended by now.
    bool send(Client &client, const QByteArray &bytes);
    [[nodiscard]] bool keyMatches(const QByteArray &node, const QByteArray &key) const;
    [[nodiscard]] QString keyFileOf(const QByteArray &node) const;
    [[nodiscard]] ClientPtr clientOf(const QTcpSocket *socket) const;
    void feedFlood(QTcpSocket *socket);
    void record(const QByteArray &line, bool message);

    QTcpServer server_;
    // Shared with the copies that the writing loops walk, so that a client taken out during a
    // loop lives on until the loop is done with it.
    QList<ClientPtr> clients_;
    QString keyFile_;
    QString keyFolder_;
    QByteArray challenge_ = "7";
    Misbehaviour misbehaviour_ = Misbehaviour::None;
    bool bounceUnknown_ = false;
    bool reading_ = true;
    int receiveBufferSize_ = 0;
    bool recording_ = true;
    qint64 floodSent_ = 0;
    // The message lines share their bytes with the received lines.
    QList<QByteArray> receivedLines_;
    QList<QByteArray> messageLines_;
};
