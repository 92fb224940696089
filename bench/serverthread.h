#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class StarsServer;

// A STARS-like server on 127.0.0.1 in a thread of its own, as a real server runs in a process of
// its own: a line counts as arrived when the server thread reads it, not when the program's event
// loop gets round to it, and the server's CPU can be told apart from the program's.
class ServerThread
{
public:
    // The key every node logs in with; the key file holds it alone.
    static constexpr const char *key = "bench-key";

    // Writes the key file at `keyFile`, starts the thread and a server on it that listens on a
    // free port; error() says what failed.
    explicit ServerThread(const QString &keyFile);
    // Deletes the server on its thread (what run() made beside it must be gone by then).
    ~ServerThread();
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // Null when the server listens, else what went wrong.
    [[nodiscard]] const char *error() const { return error_; }
    // 0 when it does not listen.
    [[nodiscard]] quint16 port() const { return port_; }
    [[nodiscard]] QString keyFile() const { return keyFile_; }
    // True once a client logged in: from the line after its key line on, as onLine's handlers see.
    [[nodiscard]] bool loggedIn() const { return loggedIn_; }

    // Calls `handler` on the server thread with every line the server reads, as it reads it.
    void onLine(const std::function<void(const QByteArray &line)> &handler);
    // Runs `f` on the server thread with its server and waits for it: for asking the server, and
    // for objects that live beside it on its thread. Nothing runs when the key file failed.
    void run(const std::function<void(StarsServer &server)> &f);
    [[nodiscard]] QStringList loggedInNodes();
    // CPU time of the server thread so far, in seconds.
    [[nodiscard]] double cpuSeconds();

private:
    QString keyFile_;
    QThread thread_;
    // Lives on the server thread: what is invoked there runs in its context.
    QObject anchor_;
    std::unique_ptr<StarsServer> server_;
    quint16 port_ = 0;
    const char *error_ = nullptr;
    std::atomic<bool> loggedIn_ {false};
};
