// starslite: a small STARS-like message server on 127.0.0.1, for trying Vexlor without a real
// server and for tests. Nodes log in with FOLDER/NODE.key; every line received is printed to
// standard output with a time stamp (key lines only as the node name: keys are secrets).
#include "tools/starslite/starsserver.h"

#include "tools/common/stampedprint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

// Returns 2 for a bad port or folder and 1 when it cannot listen, each with a line on standard
// error; otherwise it returns the event loop's code. The options are checked before the server is
// made, so a bad call opens no port.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Name and version are set before parser.process(), which prints them for --version.
    QCoreApplication::setApplicationName(QStringLiteral("starslite"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEXLOR_VERSION));

    QCommandLineParser parser;
    // The line length stands here as a plain number, while the lineTooLong message takes
    // StarsServer::maxLineLength, so a change of the limit must reach both.
    parser.setApplicationDescription(QStringLiteral(
        "A small STARS-like message server on 127.0.0.1, for trying Vexlor and for tests;\n"
        "not a replacement for a real server. Nodes log in with the key file FOLDER/NODE.key\n"
        "(one key per line, chosen by the challenge). Lines \"A>B text\" are relayed to node B;\n"
        "for a node that is not connected the sender gets \"System>A @text Er: B is down.\".\n"
        "\"A>System flgon N\" makes the events N sends to System (\"N>System _Name args\")\n"
        "reach A as \"N>A _Name args\", and A hears \"N>A _Connected\" / \"N>A _Disconnected\"\n"
        "when the node N logs in or leaves; \"flgoff N\" ends that.\n"
        "A line longer than 262144 bytes (its LF included) closes the sender's connection."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption portOption({QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port to listen on (0: any free port)."),
                                        QStringLiteral("PORT"), QStringLiteral("6057"));
    const QCommandLineOption keysOption({QStringLiteral("k"), QStringLiteral("keys")},
                                        QStringLiteral("Folder of the NODE.key files."),
                                        QStringLiteral("FOLDER"), QStringLiteral("."));
    parser.addOption(portOption);
    parser.addOption(keysOption);
    // Ends the program itself for --help, --version or an unknown option; only a call that could
    // be parsed goes on.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // The range must be checked before the cast to quint16, where 65537 would turn into 1. A 0
    // passes, as it asks for any free port; "abc" and "-1" leave ok false.
    if (!ok || port > 65535) {
        std::fprintf(stderr, "starslite: not a port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    // isDir() is false for a missing path and for a plain file alike. The default "." is the
    // folder the program was started in, and the messages show it as a full path.
    const QFileInfo keyFolder(parser.value(keysOption));
    if (!keyFolder.isDir()) {
        std::fprintf(stderr, "starslite: no such folder: %s\n",
                     qPrintable(QDir::toNativeSeparators(keyFolder.absoluteFilePath())));
        return 2;
    }

    StarsServer server;
    // Set before listen(), so that no client can meet the server without its key folder.
    server.setKeyFolder(keyFolder.absoluteFilePath());
    server.setBounceUnknown(true);
    // It runs as long as the program it serves: what it received is printed, not kept.
    server.setRecording(false);
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "starslite: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(server.errorString()));
        return 1;
    }

    QObject::connect(&server, &StarsServer::clientConnected, &server,
                     [] { stampedPrint(QStringLiteral("connection opened")); });
    QObject::connect(&server, &StarsServer::clientDisconnected, &server,
                     [] { stampedPrint(QStringLiteral("connection closed")); });
    QObject::connect(&server, &StarsServer::loggedIn, &server, [](const QString &node) {
        stampedPrint(QStringLiteral("%1 logged in").arg(node));
    });
    // Only the part before the first blank is printed: the line "Stage1 KEY" shows as "Stage1",
    // without its key.
    QObject::connect(&server, &StarsServer::rejected, &server, [](const QByteArray &keyLine) {
        const QByteArray node = keyLine.left(keyLine.indexOf(' '));
        stampedPrint(
            QStringLiteral("%1 rejected: wrong key or no key file").arg(QString::fromLatin1(node)));
    });
    QObject::connect(&server, &StarsServer::alreadyConnected, &server, [](const QString &node) {
        stampedPrint(QStringLiteral("%1 refused: that node is connected already").arg(node));
    });
    QObject::connect(&server, &StarsServer::lineTooLong, &server, [](const QString &node) {
        // The node name is empty when the client had not logged in yet, so the text then describes
        // the client instead.
        stampedPrint(QStringLiteral("%1: line longer than %2 bytes; connection closed")
                         .arg(node.isEmpty() ? QStringLiteral("a client before its log-in") : node)
                         .arg(StarsServer::maxLineLength));
    });
    QObject::connect(
        &server, &StarsServer::messageReceived, &server,
        [](const QString &, const QByteArray &line) { stampedPrint(QString::fromUtf8(line)); });

    // Printed only once listening has worked. With port 0 this line is where the user learns the
    // real port, so it takes server.port() and not the option's value.
    stampedPrint(QStringLiteral("starslite listening on 127.0.0.1:%1, keys from %2")
                     .arg(server.port())
                     .arg(QDir::toNativeSeparators(keyFolder.absoluteFilePath())));
    return QCoreApplication::exec();
}
