#pragma once

#include <QByteArray>
#include <QString>

// The configuration lines that point the program at a test server on 127.0.0.1: its port and
// the key file to log in with. They start on a line of their own.
[[nodiscard]] QByteArray serverConfigLines(quint16 port, const QString &keyFile);
