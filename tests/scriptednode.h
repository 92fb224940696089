#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpSocket>
#include <functional>

// A node on a test server that the test drives: it logs in with the key "k1" (the server's
// challenge 7 picks it from the lines "k0", "k1", "k2"), sends lines, records what it receives,
// and may answer each line through `answer` (no answer when that returns an empty line). It can
// leave and log in again.
class ScriptedNode : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedNode(const QByteArray &name, QObject *parent = nullptr);

    // Connects and waits for the server's Ok; true when logged in.
    bool logIn(quint16 port);
    // Closes the connection and waits until it is closed.
    void leave();
    void send(const QByteArray &line);

    [[nodiscard]] bool isLoggedIn() const { return loggedIn_; }
    // The lines received after each log-in, all of them.
    [[nodiscard]] const QList<QByteArray> &lines() const { return lines_; }
    [[nodiscard]] qsizetype count(const QByteArray &line) const { return lines_.count(line); }

    std::function<QByteArray(const QByteArray &)> answer;

private:
    void read();

    QByteArray name_;
    QTcpSocket socket_;
    bool challenged_ = false;
    bool loggedIn_ = false;
    QList<QByteArray> lines_;
};
