/*
 * Runs the real main window against a local server that shares a temporary key file with it. The
 * constructor writes the keys and starts the server, startWindow builds the window and waits for
 * its login, and press sets a virtual button and waits for the panel to show it. Call body() and
 * press() only while a window exists.
 */
#include "windowfixture.h"

#include "app/configstore.h"
#include "mapping/body.h"
#include "panelprobe.h"
#include "serverconfig.h"
#include "stars/stars.h"
#include "tools/starslite/starsserver.h"
#include "virtualgamepad.h"

#include <QFile>
#include <QTest>

namespace {

const QString keyFileName = QStringLiteral("Vexlor.key");

} // namespace

WindowFixture::WindowFixture()
    : server_(std::make_unique<StarsServer>())
{
    QFile keys(dir_.filePath(keyFileName));
    // The chain stops at the first failure, so the server listens only after the keys are written.
    ready_ = dir_.isValid() && keys.open(QIODevice::WriteOnly) && keys.write("k0\nk1\n") > 0
        && server_->listen();
    server_->setKeyFile(dir_.filePath(keyFileName));
}

WindowFixture::~WindowFixture()
{
    // The window goes first: it stops what moves while the server still takes its lines.
    body_.reset();
}

bool WindowFixture::startWindow(const QByteArray &config)
{
    body_.reset();
    const QString path = dir_.filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(config);
    // The port is known only once the server listens, so these lines are made for each window.
    file.write(serverConfigLines(server_->port(), dir_.filePath(keyFileName)));
    file.close();
    ConfigStore store;
    if (!store.read(path))
        return false;
    body_ = std::make_unique<Body>(store);
    body_->show();
    return QTest::qWaitFor([this] { return body_->stars_->client()->isConnected(); });
}

void WindowFixture::closeWindow()
{
    body_.reset();
}

bool WindowFixture::press(VirtualGamepad &pad, int button, const QString &name, bool down,
                          int panel) const
{
    if (!pad.setButton(button, down))
        return false;
    const QString expected = down ? QStringLiteral("1") : QStringLiteral("0");
    // The label is looked up afresh at each try, so it may appear or be replaced during the wait.
    return QTest::qWaitFor(
        [&] { return latestText(panelValueLabel(*body_, panel, name)) == expected; });
}
