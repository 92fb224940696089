/*
 * Runs the event loop during its waits, so sockets and servers on the test's own thread keep
 * working, and ends a wait early when the connection or the process is gone.
 */
#include "socketlines.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QByteArray readLine(QTcpSocket &socket, int timeoutMs)
{
    // A whole line still buffered after the disconnect is returned; the result is empty only
    // without one.
    if (!QTest::qWaitFor(
            [&] {
                return socket.canReadLine() || socket.state() == QAbstractSocket::UnconnectedState;
            },
            timeoutMs)
        || !socket.canReadLine())
        return QByteArray();
    // Only the LF goes, so a CR before it would stay. A line of just an LF gives an empty array,
    // as a timeout does.
    return socket.readLine().chopped(1);
}

quint16 startStarslite(QProcess &process, const QString &keyFolder, QString &output, int timeoutMs)
{
    // Text mode: a Windows program ends its printed lines with CR LF.
    process.start(QStringLiteral(STARSLITE_BINARY), {"--port", "0", "--keys", keyFolder},
                  QIODevice::ReadWrite | QIODevice::Text);
    if (!process.waitForStarted())
        return 0;
    // The first line names the port it took.
    const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QRegularExpressionMatch match;
    const bool ended = QTest::qWaitFor(
        [&] {
            // The line can arrive in pieces, so the gathered text is searched each time. An
            // earlier listening line left in output would match first.
            output += QString::fromUtf8(process.readAllStandardOutput());
            match = listening.match(output);
            return match.hasMatch() || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return ended && match.hasMatch() ? quint16(match.captured(1).toUInt()) : 0;
}
