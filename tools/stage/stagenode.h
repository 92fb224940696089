#pragma once

#include "tools/stage/stagecontroller.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// One controller of the simulated stage on a STARS server: logs in as the controller's node,
// hands every line to the controller and writes its answers, and polls it at a steady pace for
// its events. Tests start it in their own process:
//
//   StageController::Settings settings;
//   settings.motor.cwLimit = 5000;
//   StageNode stage("Stage1", {"X1", "X2"}, settings);
//   stage.connectToServer(QStringLiteral("127.0.0.1"), server.port(), keyFile);
//   QTRY_COMPARE(stage.state(), StageNode::State::LoggedIn);
//   ... stage.controller().motor("X1")->value() ...
//   stage.disconnectFromServer(); // the server tells Stage1's followers "_Disconnected"
//
// Log-in as the program does it: the server sends a number, the node answers "NODE KEY" with the
// key file's line (number modulo the number of lines, blanks simplified), and the server accepts
// with "System>NODE Ok:". A refusal or a lost connection leaves the node unconnected; it never
// connects again by itself.
class StageNode : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Unconnected,
        Connecting,
        AwaitingChallenge,
        AwaitingAnswer,
        LoggedIn,
    };
    Q_ENUM(State)

    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    StageNode(const QByteArray &node, const QList<QByteArray> &channels,
              const StageController::Settings &settings = StageController::Settings(),
              QObject *parent = nullptr);
    // A node destroyed while connected leaves without a word to its own handlers.
    ~StageNode() override;

    // Replaces the clock (for tests); call before connecting.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    // Milliseconds between two polls of the controller; 0: only poll() polls.
    void setPollInterval(int ms);

    void connectToServer(const QString &host, quint16 port, const QString &keyFile);
    void disconnectFromServer();
    // One poll of the controller now; its events go out at once.
    void poll();

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] const StageController &controller() const { return controller_; }
    [[nodiscard]] QByteArray node() const { return controller_.node(); }

signals:
    void stateChanged(StageNode::State state);
    // Why a log-in failed or the connection ended; not emitted for disconnectFromServer().
    void failed(const QString &reason);
    void lineReceived(const QByteArray &line);
    void lineSent(const QByteArray &line);

private:
    void setState(State state);
    void onReadyRead();
    void onDisconnected();
    void onLine(const QByteArray &line);
    void answerChallenge(const QByteArray &challenge);
    void send(const QList<QByteArray> &lines);
    void fail(const QString &reason);

    StageController controller_;
    QTimer pollTimer_;
    QElapsedTimer elapsed_;
    Clock clock_;
    QString keyFile_;
    State state_ = State::Unconnected;
    QTcpSocket socket_;
};
