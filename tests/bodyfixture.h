#pragma once

#include "mapping/body.h"
#include "tools/starslite/starsserver.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <utility>

class QSignalSpy;

// The real main window on a test server on 127.0.0.1, for the test classes that drive it: the
// configuration is written into a temporary folder with the lines that point it at the server
// after it, the server knows the key file beside it, and the window is shown and logged in.
// The helpers report failures through QtTest; a caller checks QTest::currentTestFailed().
class BodyFixture : public QObject
{
    Q_OBJECT

protected:
    // `keys` are the lines of the key file `keyFileName` in the temporary folder.
    explicit BodyFixture(QByteArray keys, QString keyFileName = QStringLiteral("Vexlor.key"));

    enum class LogIn { Wait, DontWait };

    // Headless controllers and the key file: from initTestCase().
    void prepare();
    // A new server on a free port that takes the key file; the configuration names its port.
    void startServer();
    // Writes `config` and the server's lines to config.cfg, builds the window from it and shows
    // it, and waits for the log-in unless told not to (a rejected key ends the wait). The window
    // logs in with `keyFile` when it is given.
    void startBody(const QByteArray &config, LogIn logIn = LogIn::Wait,
                   const QString &keyFile = QString());
    // Waits until the window has logged in to the server that `rejected` watches.
    void expectLogIn(const QSignalSpy &rejected) const;
    // The window goes first, then the server: from cleanup().
    void stopWindowAndServer();

    [[nodiscard]] QString keyFile() const { return dir_.filePath(keyFileName_); }

    QTemporaryDir dir_;
    std::unique_ptr<StarsServer> server_;
    // The port the configuration names: the server's, kept when a test replaces the server.
    quint16 port_ = 0;
    std::unique_ptr<Body> body_;

private:
    const QByteArray keys_;
    const QString keyFileName_;
};
