/*
 * Hosts a server on a thread with its own event loop and lets other threads reach it by blocking
 * calls. Each call is queued to anchor_, which lives on that thread, so the server is created,
 * used and destroyed there. The caller waits, which is why lambdas may capture its locals by
 * reference.
 */
#include "serverthread.h"

#include "bench/benchfigures.h"
#include "tools/starslite/starsserver.h"

#include <QFile>

ServerThread::ServerThread(const QString &keyFile)
    : keyFile_(keyFile)
{
    QFile file(keyFile_);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(key) + '\n') < 0) {
        error_ = "cannot write the key file";
        return;
    }
    file.close();
    thread_.start();
    // Must come before the first invoke: the call runs on whichever thread anchor_ belongs to.
    anchor_.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &anchor_,
        [this] {
            server_ = std::make_unique<StarsServer>();
            if (!server_->listen())
                return;
            port_ = server_->port();
            server_->setKeyFile(keyFile_);
            QObject::connect(server_.get(), &StarsServer::loggedIn, server_.get(),
                             [this] { loggedIn_ = true; });
        },
        Qt::BlockingQueuedConnection);
    // The blocking call has returned, so port_ is settled; it is still 0 when listen() failed.
    if (port_ == 0)
        error_ = "cannot listen on 127.0.0.1";
}

ServerThread::~ServerThread()
{
    if (!thread_.isRunning())
        return;
    // Goes before quit(), since the queued call needs the event loop still running.
    QMetaObject::invokeMethod(
        &anchor_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void ServerThread::onLine(const std::function<void(const QByteArray &)> &handler)
{
    run([&handler](StarsServer &server) {
        QObject::connect(&server, &StarsServer::lineReceived, &server, handler);
    });
}

void ServerThread::run(const std::function<void(StarsServer &)> &f)
{
    // Without a thread that runs, a blocking call would wait for ever.
    if (!thread_.isRunning())
        return;
    // Must not be called from the server thread itself, which would then wait for its own event
    // loop.
    QMetaObject::invokeMethod(
        &anchor_, [this, &f] { f(*server_); }, Qt::BlockingQueuedConnection);
}

QStringList ServerThread::loggedInNodes()
{
    QStringList nodes;
    run([&nodes](StarsServer &server) { nodes = server.loggedInNodes(); });
    return nodes;
}

double ServerThread::cpuSeconds()
{
    double seconds = 0;
    // Read inside run() so that the time is the server thread's, not the caller's.
    run([&seconds](StarsServer &) { seconds = threadCpuSeconds(); });
    return seconds;
}
