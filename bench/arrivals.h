#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>

// The lines a server thread read that a pressing thread waits for: how many came, the last one
// and when, handed from the one thread to the other.
class Arrivals
{
public:
    // On the server thread: `line` was read at `ns`.
    void mark(const QByteArray &line, qint64 ns);
    // How many lines were marked so far.
    [[nodiscard]] long long count();
    // When `line` came, as the latest of more than `after` marked lines; -1 when it did not come
    // within `timeout`.
    [[nodiscard]] qint64 waitFor(const QByteArray &line, long long after,
                                 std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable marked_;
    long long count_ = 0;
    QByteArray last_;
    qint64 lastAt_ = -1;
};
