#pragma once

#include "stars/amsg.h"
#include "stars/commandregistry.h"
#include "stars/connectstat.h"
#include "stars/starslink.h"

#include <QColor>
#include <QObject>

#include <chrono>
#include <functional>

// The client of the STARS message server without widgets: the server and node settings, the
// connection (kept by StarsLink), the commands the program answers by itself, the dispatch of
// what the other nodes send, and the outgoing message lines every part of the program sends
// through. The Stars strip shows one and hands it the user's fields and Connect.
class StarsClient : public QObject
{
    Q_OBJECT

public:
    using SendResult = StarsLink::SendResult;

    static constexpr qsizetype maxLineLength = StarsLink::maxLineLength;
    static constexpr qint64 maxPendingWrite = StarsLink::maxPendingWrite;
    static constexpr std::chrono::milliseconds logInTimeout = StarsLink::logInTimeout;

    explicit StarsClient(QObject *parent = nullptr);
    ~StarsClient() override;

    // Read when they are used: the node name at the log-in and in every line, the key file at
    // every challenge, the host and port at each connection request.
    void setNodeName(const QString &name);
    [[nodiscard]] QString nodeName() const { return nodeName_; }
    void setKeyFile(const QString &fileName);
    [[nodiscard]] QString keyFile() const { return keyFile_; }
    void setHost(const QString &host);
    [[nodiscard]] QString host() const { return host_; }
    // The port as written (a field's or the configuration's text); checked when it is used.
    void setPort(const QString &port);
    [[nodiscard]] QString port() const { return port_; }

    // Shortens the wait for each log-in step (for tests); takes effect from the next step.
    void setLogInTimeout(std::chrono::milliseconds timeout) { link_->setLogInTimeout(timeout); }
    // Shortens the wait for a connection request and for a close (for tests).
    void setConnectTimeout(std::chrono::milliseconds timeout) { link_->setConnectTimeout(timeout); }
    void setCloseTimeout(std::chrono::milliseconds timeout) { link_->setCloseTimeout(timeout); }
    // Bytes of an unfinished incoming line held by the client (the socket's own buffer aside).
    [[nodiscard]] qsizetype pendingLineBytes() const { return link_->pendingLineBytes(); }

    // The port a text stands for: a signed 32-bit decimal number (0 when it is not one), taken
    // modulo 65536.
    [[nodiscard]] static quint16 portFromText(const QString &text);

    // Composes a message line and writes it when logged in; returns the line, or the
    // "Stars is not ready (...)" text when nothing was written.
    QString sendLine(const QString &nodeName, const QString &fromCh, const QString &to,
                     const QString &text);
    // sendCmdV that also says what became of the line.
    SendResult sendCommand(const QString &fromCh, const QString &to, const QString &cmd,
                           const QString &val = QString());

    // Lines sent between the two go out together at the last release: for the commands of one
    // burst of changes (see StarsLink::holdWrites).
    void holdWrites() { link_->holdWrites(); }
    void releaseWrites() { link_->releaseWrites(); }

    // Why a line handed to sendLine now would not be written ("not connected", "not logged
    // in", "write failed").
    [[nodiscard]] QString notSentReason() const { return reasonText(link_->unsentResult()); }
    // The words for a send's outcome in a log line; empty for a written line.
    [[nodiscard]] static QString reasonText(SendResult result);

    // One more command the client answers by itself, listed by Help after the built-in ones: an
    // incoming request `name` is answered with "@name " and what `answer` returns for it.
    void addCommand(const QString &name, const QString &help,
                    std::function<QString(const AMsg &)> answer);
    // Answers `name` no more: the part that added it is going.
    void removeCommand(const QString &name);

    // The pause before the connection is tried again after it ended without the user asking;
    // 0 (the default) never retries.
    void setReconnectInterval(int ms) { link_->setReconnectInterval(ms); }
    [[nodiscard]] int reconnectInterval() const { return link_->reconnectInterval(); }
    // True while the connection is being retried.
    [[nodiscard]] bool isRetrying() const { return link_->isRetrying(); }
    // The state a status label shows (a ConnectStat::State).
    [[nodiscard]] int shownState() const { return shownState_; }

    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] bool isConnected() const { return link_->state() == StarsLink::State::LoggedIn; }

signals:
    void starsIsReady();
    void starsIsNotReady();
    // The state a status label shows changed (a ConnectStat::State).
    void shownStateChanged(int state);
    // A node name, key file, host or port changed (a host is trimmed before it is used).
    void settingsChanged();
    // The user disconnects: lines sent now still go out before the connection closes.
    void aboutToClose();
    // Every line written so far has left the program (see StarsLink::flushed).
    void flushed();
    // The connection ended with written lines that had not left the program.
    void unflushedLost();
    void anyAns(const AMsg &amsg);
    void anyEvent(const AMsg &amsg);
    void anyAsk(const AMsg &amsg);
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));
    // One line per received line; formatted only while something listens.
    void vlog(const QString &msg, const QColor &c = QColor(0, 0, 0));
    void sendingAnsToStars(const QString &ans);
    void sendingEventToStars(const QString &msg);
    void sendingAskToStars(const QString &msg);

public slots:
    // Connects when idle, disconnects when logged in, and stops or restarts an attempt under way
    // (see StarsLink::userRequest).
    void connectToStars();
    void setBusy(bool f);
    void setLogSendingMsg(bool f) { logSendingMsg_ = f; }
    void sendOk(const AMsg &aMsg);
    void sendAns(const AMsg &aMsg, const QString &ans);
    void sendEvent(const QString &fromCh, const QString &event);
    void sendCmd(const QString &fromCh, const QString &to, const QString &cmd);
    void sendCmdV(const QString &fromCh, const QString &to, const QString &cmd, const QString &val);

protected:
    // The link's verbose lines are relayed only while `vlog` has a receiver.
    void connectNotify(const QMetaMethod &signal) override;
    void disconnectNotify(const QMetaMethod &signal) override;

private:
    [[nodiscard]] static QMetaMethod vlogSignal();
    void showState();
    // Why the host and port name no server to connect to; empty when they do.
    [[nodiscard]] QString endpointProblem() const;
    SendResult writeLine(const QString &line);
    // The line, or the "Stars is not ready (...)" text when it was not written.
    [[nodiscard]] static QString shown(const QString &line, SendResult result);
    // Hello, Help and IsBusy, each with its answer.
    void registerBuiltInCommands();
    void handleMsg(const QString &line);
    // The answer to a Help request.
    [[nodiscard]] QString answerHelp(const AMsg &aMsg) const;

    const QColor sendColor {0, 200, 120};
    StarsLink *link_ = nullptr;
    QString nodeName_;
    QString keyFile_;
    QString host_;
    QString port_;
    int shownState_ = ConnectStat::Disconnected;
    bool busy_ = false;
    bool logSendingMsg_ = false;
    QMetaObject::Connection vlogRelay_;
    CommandRegistry commands_;
};
