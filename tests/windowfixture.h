#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class Body;
class StarsServer;
class VirtualGamepad;

// The real main window logged in to a STARS-like server on 127.0.0.1: a folder with the key file,
// a server that knows it, and a window built from configuration lines. Create it in a test's
// init(), so that each test starts with a server of its own.
class WindowFixture
{
public:
    WindowFixture();
    ~WindowFixture();
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    // False when the folder, the key file or the server could not be set up.
    [[nodiscard]] bool isReady() const { return ready_; }
    [[nodiscard]] StarsServer &server() const { return *server_; }
    [[nodiscard]] Body &body() const { return *body_; }

    // Builds and shows the window from `config` followed by the lines that point it at the
    // server (a window built before is closed first); true once it has logged in.
    [[nodiscard]] bool startWindow(const QByteArray &config);
    // Closes the window: what it does on its way out happens now.
    void closeWindow();
    // Presses or releases SDL button `button` of `pad` and waits until the panel of the
    // controller at position `panel` shows it under its element name `name`.
    [[nodiscard]] bool press(VirtualGamepad &pad, int button, const QString &name, bool down,
                             int panel = 0) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<StarsServer> server_;
    std::unique_ptr<Body> body_;
    bool ready_ = false;
};
