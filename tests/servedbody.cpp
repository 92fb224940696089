/*
 * Sets up the server and its key file once, then builds a window for each start() from the
 * caller's configuration followed by the lines that name the server's port.
 */
#include "servedbody.h"

#include "app/configstore.h"
#include "serverconfig.h"
#include "stars/stars.h"

#include <QFile>
#include <QTest>

ServedBody::ServedBody()
{
    QFile keys(dir_.filePath(QStringLiteral("Vexlor.key")));
    // The two lines make 6 bytes, so a short write also leaves valid_ false.
    valid_ = dir_.isValid() && keys.open(QIODevice::WriteOnly) && keys.write("k0\nk1\n") == 6
        && server_->listen();
    server_->setKeyFile(keys.fileName());
}

bool ServedBody::start(const QByteArray &config)
{
    const QString path = dir_.filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    if (!valid_ || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(config);
    file.write(serverConfigLines(server_->port(), dir_.filePath(QStringLiteral("Vexlor.key"))));
    file.close();
    ConfigStore store;
    if (!store.read(path))
        return false;
    // The previous window goes before its successor is built.
    body_.reset();
    body_ = std::make_unique<Body>(store);
    body_->show();
    if (!QTest::qWaitForWindowExposed(body_.get())
        || !QTest::qWaitFor([this] { return body_->stars_->client()->isConnected(); }, 5000))
        return false;
    server_->clearReceived();
    return true;
}
