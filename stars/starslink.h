#pragma once

#include "stars/flushtracker.h"
#include "stars/lineframer.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class QTcpSocket;

// The connection to the STARS server and its key log-in, without widgets: one state (the step,
// and whether it belongs to a retry cycle), changed only by setState(), and every event
// (connected, bytes, error, end of the connection, a log-in step's time-out, the retry timer, the
// user's request) handled by the state it arrives in.
class StarsLink : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Idle, // no connection and none wanted
        Connecting, // host lookup and TCP connection under way
        AwaitingChallenge, // connected; the server's challenge has not come yet
        AwaitingAnswer, // the key line was written; the server's verdict is awaited
        LogInFailed, // refused by the server, or no key to send; the connection is being closed
        LoggedIn,
        Closing, // the user asked to disconnect; the connection is being closed
        WaitingToRetry, // no connection; the retry timer runs
    };
    Q_ENUM(State)

    // What became of a line handed to send().
    enum class SendResult { Written, NotConnected, NotLoggedIn, WriteFailed };
    Q_ENUM(SendResult)

    // The longest line taken from the server, its LF included; a longer one ends the connection.
    static constexpr qsizetype maxLineLength = 64 * 1024;
    // The most bytes left waiting to be written before the peer counts as not reading.
    static constexpr qint64 maxPendingWrite = 1024 * 1024;
    // Held lines are written at once when they come to this many bytes.
    static constexpr qint64 maxHeldBytes = 64 * 1024;
    // How long each log-in step (the challenge, the answer to the key) may take.
    static constexpr std::chrono::milliseconds logInTimeout {10000};
    // How long a connection request may go unanswered (a host that drops it would keep it
    // pending for minutes).
    static constexpr std::chrono::milliseconds connectTimeout {10000};
    // How long a connection that is being closed may take to close before it is dropped.
    static constexpr std::chrono::milliseconds closeTimeout {2000};

    explicit StarsLink(QObject *parent = nullptr);
    ~StarsLink() override;

    // Read when they are used: the node name at the challenge and at the verdict, the key file
    // at every challenge.
    void setNodeName(const QString &name) { nodeName_ = name; }
    void setKeyFile(const QString &fileName) { keyFile_ = fileName; }
    // Shortens the wait for each log-in step (for tests); takes effect from the next step.
    void setLogInTimeout(std::chrono::milliseconds timeout) { logInTimeout_ = timeout; }
    // Shortens the wait for a connection request and for a close (for tests).
    void setConnectTimeout(std::chrono::milliseconds timeout) { connectTimeout_ = timeout; }
    void setCloseTimeout(std::chrono::milliseconds timeout) { closeTimeout_ = timeout; }
    // The pause before a connection that ended without the user asking is tried again; 0 (the
    // default) never retries.
    void setReconnectInterval(int ms);
    [[nodiscard]] int reconnectInterval() const { return reconnectMs_; }

    [[nodiscard]] State state() const { return state_; }
    // True from the first failed attempt or lost connection until a log-in succeeds, the retries
    // are stopped, or a log-in fails.
    [[nodiscard]] bool isRetrying() const { return retrying_; }
    // Bytes of an unfinished incoming line held here (the socket's own buffer aside).
    [[nodiscard]] qsizetype pendingLineBytes() const { return framer_.pendingBytes(); }
    // What send() would report now if its bytes could not go out.
    [[nodiscard]] SendResult unsentResult() const;
    // The server of the current or last attempt as "host:port", for the messages about it.
    [[nodiscard]] QString endpoint() const;

    // The connect button or its slot: connects when idle, disconnects when logged in (after
    // aboutToClose()), cancels a first connection request, and stops the retries while they
    // are pending; a log-in under way (the challenge or the key's answer awaited, a failed
    // log-in closing) is cancelled and a new attempt started.
    void userRequest(const QString &host, quint16 port);
    // Writes one encoded line when logged in.
    [[nodiscard]] SendResult send(const QByteArray &bytes);
    // Between holdWrites() and the matching releaseWrites() (they nest), send() leaves its lines
    // in the connection's buffer, and the last release puts them all on the wire with one write
    // (a line that brings them to maxHeldBytes does so at once): for a burst of lines sent within
    // one pass of the event loop, which would otherwise cost a system call each. A line counts as
    // written once the open connection has taken it whole; when that write finds the connection
    // gone, the log says how many of them did not go out.
    void holdWrites();
    void releaseWrites();

signals:
    void stateChanged(StarsLink::State state);
    void loggedIn();
    // The user closes the logged-in connection: what is sent now still goes out first.
    void aboutToClose();
    // A connection that was open has ended.
    void ended();
    // Every line taken so far has left the program and, where the system tells (Linux), was
    // acknowledged by the server's side: a connection dropped now loses none of them.
    void flushed();
    // A connection ended while lines it had taken had not left the program: they may be lost.
    void unflushedLost();
    // A line received while logged in.
    void messageLine(const QString &line);
    void log(const QString &msg, const QColor &c);
    void vlog(const QString &msg, const QColor &c);

private:
    // Moves to `s`. The retry cycle goes on through the steps of an attempt and the wait for
    // the next one, unless `endCycle`; any other state ends it.
    void setState(State s, bool endCycle = false);
    void startAttempt();
    void attemptFailed();
    void stopRetrying();
    // Drops the log-in under way and tries again with this host and port.
    void restartAttempt(const QString &host, quint16 port);
    // The log-in cannot succeed: says why in red and closes the connection.
    void logInFailed(const QString &why);

    void onConnected();
    void onDisconnected();
    void onError();
    void onSocketUnconnected();
    void onReadyRead();
    void onStateTimeout();
    void onRetryTimer();

    void handleLine(const QString &line);
    void answerChallenge(const QString &challenge);
    // What the server answered in place of the acceptance, for the log.
    void answerNotAccepted(const QString &line);
    [[nodiscard]] bool isAccepted(const QString &line) const;
    // Says in the log how many lines logged as sent were dropped with the write that failed.
    void reportLinesLost();
    // Writes, and flushes unless writes are held; Written only when the socket is still
    // connected after it.
    [[nodiscard]] SendResult write(const QByteArray &bytes);
    [[nodiscard]] static bool readsIn(State s);
    // The steps of one connection attempt, which a retry cycle goes through.
    [[nodiscard]] static bool isAttemptStep(State s);
    [[nodiscard]] bool reads() const { return readsIn(state_); }

    QTcpSocket *socket_ = nullptr;
    State state_ = State::Idle;
    // Part of the state: a retry cycle is running (said once when it starts and once when it
    // succeeds; the button offers to stop it).
    bool retrying_ = false;
    QString nodeName_;
    QString keyFile_;
    QString host_;
    quint16 port_ = 0;
    int reconnectMs_ = 0;
    QTimer retryTimer_;
    // The time-out of the state the link is in: a connection request, a log-in step, a close.
    QTimer stateTimer_;
    std::chrono::milliseconds logInTimeout_ = logInTimeout;
    std::chrono::milliseconds connectTimeout_ = connectTimeout;
    std::chrono::milliseconds closeTimeout_ = closeTimeout;
    LineFramer framer_ {maxLineLength};
    int holds_ = 0;
    FlushTracker *flush_ = nullptr;
};
