#pragma once

#include <QByteArray>
#include <QString>

class QProcess;
class QTcpSocket;

// Small pieces the tests that talk to starslite over real sockets share.

// Writes the file whole; the calling test fails when that did not work.
void writeFile(const QString &path, const QByteArray &content);
// The next whole line from the socket, without its LF, or an empty array after `timeoutMs` or
// when the connection ends first.
[[nodiscard]] QByteArray readLine(QTcpSocket &socket, int timeoutMs);
// Starts the starslite program on a free port of 127.0.0.1 with its key files in `keyFolder`;
// the port it took, or 0. What it printed so far is added to `output`.
[[nodiscard]] quint16 startStarslite(QProcess &process, const QString &keyFolder, QString &output,
                                     int timeoutMs);
