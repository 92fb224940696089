#pragma once

#include "ui_stars.h"

#include "stars/amsg.h"
#include "stars/commandregistry.h"
#include "stars/connectstat.h"
#include "stars/serverhistory.h"
#include "stars/starslink.h"

#include <QColor>
#include <QFrame>

#include <chrono>
#include <functional>

// The client panel of the STARS message server: the settings strip, the state of the connection
// (kept by StarsLink) on its button and label, the commands the program answers by itself and
// the outgoing message lines.
class Stars : public QFrame, public Ui_Stars
{
    Q_OBJECT

public:
    using SendResult = StarsLink::SendResult;

    static constexpr qsizetype maxLineLength = StarsLink::maxLineLength;
    static constexpr qint64 maxPendingWrite = StarsLink::maxPendingWrite;
    static constexpr std::chrono::milliseconds logInTimeout = StarsLink::logInTimeout;

    explicit Stars(QWidget *parent = nullptr);
    ~Stars() override;

    // Shortens the wait for each log-in step (for tests); takes effect from the next step.
    void setLogInTimeout(std::chrono::milliseconds timeout) { link_->setLogInTimeout(timeout); }
    // Shortens the wait for a connection request and for a close (for tests).
    void setConnectTimeout(std::chrono::milliseconds timeout) { link_->setConnectTimeout(timeout); }
    void setCloseTimeout(std::chrono::milliseconds timeout) { link_->setCloseTimeout(timeout); }
    // Bytes of an unfinished incoming line held by the panel (the socket's own buffer aside).
    [[nodiscard]] qsizetype pendingLineBytes() const { return link_->pendingLineBytes(); }

    // The port a field text stands for: a signed 32-bit decimal number (0 when it is not one),
    // taken modulo 65536.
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

    // One more command the panel answers by itself, listed by Help after the built-in ones: an
    // incoming request `name` is answered with "@name " and what `answer` returns for it.
    void addCommand(const QString &name, const QString &help,
                    std::function<QString(const AMsg &)> answer);

    // The pause before the connection is tried again after it ended without the user asking;
    // 0 (the default) never retries.
    void setReconnectInterval(int ms) { link_->setReconnectInterval(ms); }
    [[nodiscard]] int reconnectInterval() const { return link_->reconnectInterval(); }
    // True while the connection is being retried.
    [[nodiscard]] bool isRetrying() const { return link_->isRetrying(); }

signals:
    void starsIsReady();
    void starsIsNotReady();
    // The state shown on the status label changed (a ConnectStat::State).
    void shownStateChanged(int state);
    // The user disconnects: lines sent now still go out before the connection closes.
    void aboutToClose();
    // Every line written so far has left the program (see StarsLink::flushed).
    void flushed();
    // The connection ended with written lines that had not left the program.
    void unflushedLost();
    void anyAns(const AMsg &amsg);
    void anyEvent(const AMsg &amsg);
    void anyAsk(const AMsg &amsg);
    void anyMsg(const AMsg &amsg);
    void notice(const QString &msg, int timeout = 2000, bool warn = false);
    void log(const QString &msg, const QColor &c = QColor(0, 0, 0));
    void vlog(const QString &msg, const QColor &c = QColor(0, 0, 0));
    void sendingAnsToStars(const QString &ans);
    void sendingEventToStars(const QString &msg);
    void sendingAskToStars(const QString &msg);

private slots:
    void connectedToStars();
    void disconnectedFromStars();
    void closeConnection();
    void receive(const QString &line);
    void newHost();
    void newPort();

public slots:
    void connectToStars();
    void setBusy(bool f);
    bool busy() const { return busy_; }
    void setLogSendingMsg(bool f) { logSendingMsg = f; }
    void sendOk(const AMsg &aMsg);
    void sendAns(const AMsg &aMsg, const QString &ans);
    void sendEvent(const QString &fromCh, const QString &event);
    void sendCmd(const QString &fromCh, const QString &to, const QString &cmd);
    void sendCmdV(const QString &fromCh, const QString &to, const QString &cmd, const QString &val);
    bool isConnected() const { return link_->state() == StarsLink::State::LoggedIn; }

private:
    void showState();
    void trimHost();
    // Why the host and port fields name no server to connect to; empty when they do.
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
    ConnectStat stat_;
    StarsLink *link_ = nullptr;
    bool busy_ = false;
    CommandRegistry commands_;
    bool logSendingMsg = false;
    ServerHistory history_;
};
