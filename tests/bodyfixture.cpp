#include "bodyfixture.h"

#include "app/configstore.h"
#include "serverconfig.h"
#include "virtualgamepad.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// A log-in on the loopback address takes milliseconds; the wait ends as soon as it is done, and
// only a machine that is very busy comes near this.
constexpr int logInWaitMs = 20000;

} // namespace

BodyFixture::BodyFixture(QByteArray keys, QString keyFileName)
    : keys_(std::move(keys))
    , keyFileName_(std::move(keyFileName))
{
}

void BodyFixture::prepare()
{
    VirtualGamepad::setHeadlessHints();
    QVERIFY(dir_.isValid());
    QFile file(keyFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(keys_), keys_.size());
}

void BodyFixture::startServer()
{
    server_ = std::make_unique<StarsServer>();
    server_->setKeyFile(keyFile());
    QVERIFY(server_->listen());
    port_ = server_->port();
}

void BodyFixture::startBody(const QByteArray &config, LogIn logIn, const QString &keyFile)
{
    body_.reset();
    const QString path = dir_.filePath(QStringLiteral("config.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(config);
    file.write(serverConfigLines(port_, keyFile.isEmpty() ? this->keyFile() : keyFile));
    file.close();

    ConfigStore store;
    QVERIFY(store.read(path));
    QVERIFY(server_);
    const QSignalSpy rejected(server_.get(), &StarsServer::rejected);
    body_ = std::make_unique<Body>(store);
    body_->show();
    if (logIn == LogIn::Wait)
        expectLogIn(rejected);
}

void BodyFixture::expectLogIn(const QSignalSpy &rejected) const
{
    // A rejected key ends the wait at once: the window would not log in later.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return body_->stars_->client()->isConnected() || !rejected.isEmpty(); },
                 logInWaitMs),
             "no log-in");
    QVERIFY2(rejected.isEmpty(), "the server rejected the key");
}

void BodyFixture::stopWindowAndServer()
{
    body_.reset();
    server_.reset();
}
