#pragma once

#include "ui_stars.h"

#include "stars/amsg.h"
#include "stars/commandregistry.h"
#include "stars/connectstat.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QColor>
#include <QFrame>
#include <QStringList>
#include <QTimer>

#include <chrono>

class QTcpSocket;

// The client panel of the STARS message server: the settings strip, the TCP connection with its
// key log-in, the commands the program answers by itself and the outgoing message lines.
class Stars : public QFrame, public Ui_Stars
{
    Q_OBJECT

public:
    // The longest line taken from the server, its LF included; a longer one ends the connection.
    static constexpr qsizetype maxLineLength = 64 * 1024;
    // The most bytes left waiting to be written before the peer counts as not reading.
    static constexpr qint64 maxPendingWrite = 1024 * 1024;
    // How long each log-in step (the challenge, the answer to the key) may take.
    static constexpr std::chrono::milliseconds logInTimeout {10000};

    explicit Stars(QWidget *parent = nullptr);
    ~Stars() override;

    // Shortens the wait for each log-in step (for tests); takes effect from the next step.
    void setLogInTimeout(std::chrono::milliseconds timeout) { logInTimer_.setInterval(timeout); }
    // Bytes of an unfinished incoming line held by the panel (the socket's own buffer aside).
    [[nodiscard]] qsizetype pendingLineBytes() const { return pending_.size(); }

    // The port a field text stands for: a signed 32-bit decimal number (0 when it is not one),
    // taken modulo 65536.
    [[nodiscard]] static quint16 portFromText(const QString &text);

    // Composes a message line and writes it when logged in; returns the line, or the
    // "Stars is not ready (...)" text when nothing was written.
    QString sendLine(const QString &nodeName, const QString &fromCh, const QString &to,
                     const QString &text);

    // Why a line handed to sendLine now is not written ("not connected", "not logged in"), for
    // the log line of a command that did not go out.
    [[nodiscard]] QString notSentReason() const;
    // Why the last line handed to sendLine was not written; empty when it was.
    [[nodiscard]] const QString &lastSendFailure() const { return lastSendFailure_; }

    // The pause before the connection is tried again after it ended without the user asking;
    // 0 (the default) never retries.
    void setReconnectInterval(int ms);
    [[nodiscard]] int reconnectInterval() const { return reconnectMs_; }
    // True while the connection is being retried.
    [[nodiscard]] bool isRetrying() const { return retrying_; }

signals:
    void starsIsReady();
    void starsIsNotReady();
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
    void receive();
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
    bool isConnected() const { return stat_.state() == ConnectStat::Connected; }

private:
    void handleLine(const QString &line);
    // Writes the bytes; false when they cannot go out, or when the peer has let more than
    // maxPendingWrite bytes pile up (the connection is then closed).
    [[nodiscard]] bool writeBounded(const QByteArray &bytes);
    void beginLogIn();
    void endLogIn();
    void logInTimedOut();
    void handleMsg(const QString &line);
    void answerHelp(const AMsg &aMsg);
    void sendKey(const QString &challenge);
    void readKeyFile();
    [[nodiscard]] bool isAccepted(const QString &line) const;
    void readHistory(QString &host, QString &port) const;
    void appendHistory(const QString &text) const;
    void attemptConnection();
    void socketError(QAbstractSocket::SocketError error);
    void loggedIn();
    void retryLater();
    void stopRetrying();
    [[nodiscard]] QString endpoint() const;

    const QColor sendColor {0, 200, 120};
    QStringList keys;
    ConnectStat stat_;
    QTcpSocket *socket_ = nullptr;
    bool busy_ = false;
    CommandRegistry commands_;
    bool logSendingMsg = false;
    QString lastSendFailure_;

    // Where the current or last connection attempt went, for the messages about it.
    QString attemptHost_;
    quint16 attemptPort_ = 0;
    QTimer reconnectTimer_;
    int reconnectMs_ = 0;
    bool retrying_ = false;
    // The user pressed Disconnect: the end of this connection is not retried.
    bool closingOnRequest_ = false;

    // The start of a line whose LF has not arrived yet; never more than maxLineLength bytes.
    QByteArray pending_;
    QTimer logInTimer_;
};
