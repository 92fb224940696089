#pragma once

#include "mapping/body.h"
#include "tools/starslite/starsserver.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <memory>

// The real main window logged in to a STARS-like server on 127.0.0.1, both made here: the server
// listens on a free port and knows the key file written into a temporary folder; start() writes
// the configuration there, pointed at the server, and builds the window from it.
class ServedBody
{
public:
    ServedBody();

    // False when the folder, the key file or the server could not be set up.
    [[nodiscard]] bool isValid() const { return valid_; }
    // Builds and shows the window from `config` and waits for its log-in; false when it did not
    // log in within 5 s. The server's record starts empty after it.
    [[nodiscard]] bool start(const QByteArray &config);

    [[nodiscard]] Body &body() const { return *body_; }
    [[nodiscard]] StarsServer &server() const { return *server_; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<StarsServer> server_ = std::make_unique<StarsServer>();
    std::unique_ptr<Body> body_;
    bool valid_ = false;
};
