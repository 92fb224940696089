// vexlor-stage: simulated stepping-motor controllers on a STARS server, for trying Vexlor's motor
// lines without hardware and for tests. Each controller logs in as its own node; what it does is
// printed to standard output with a time stamp.
#include "tools/stage/stagenode.h"

#include "tools/common/stampedprint.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Exits with status 2, so a wrong command line can be told from a node that failed to log in or
// lost its connection, which gives 1. Being noreturn, it needs no return or else after a call: the
// code below a failed check can rely on the check having passed.
[[noreturn]] void usageError(const QString &text)
{
    std::fprintf(stderr, "vexlor-stage: %s\n", qPrintable(text));
    std::exit(2);
}

// The option's value as a whole number from `low` to `high`, or the program ends with a message.
qint64 number(const QCommandLineParser &parser, const QCommandLineOption &option, qint64 low,
              qint64 high)
{
    // For an empty text, "1.5" or a number too large for 64 bits, toLongLong() returns 0 and
    // clears ok.
    bool ok = false;
    const QString text = parser.value(option);
    const qint64 n = text.toLongLong(&ok);
    // Both bounds are allowed values. ok has to be tested as well as the range, because a failed
    // conversion leaves 0, which may lie inside it: "--ramp abc" would otherwise pass as 0 ms. The
    // typed text goes into the message last, since each arg() fills the lowest marker left and
    // would also fill a "%4" that the user typed.
    if (!ok || n < low || n > high)
        usageError(QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                       .arg(option.names().constLast())
                       .arg(low)
                       .arg(high)
                       .arg(text));
    return n;
}

// Without a value name the option is a plain switch, as --verbose is. Without a default, value()
// of an option that was not given is an empty text, which number() refuses, so such options are
// read only after isSet().
QCommandLineOption option(const QString &name, const QString &description,
                          const QString &valueName = QString(),
                          const QString &defaultValue = QString())
{
    return QCommandLineOption(name, description, valueName, defaultValue);
}

} // namespace

// Everything on the command line is checked before the first node connects, so a usage error never
// leaves some of the motors logged in. After that the event loop runs until the last connection
// has ended.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexlor-stage"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEXLOR_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated stepping-motor controllers on a STARS server, for trying Vexlor without\n"
        "hardware. Each --motor names a motor: NODE (the node is the motor) or NODE.CHANNEL\n"
        "(a channel of the controller NODE; the channels of one NODE share one connection).\n"
        "Each NODE logs in with the key file FOLDER/NODE.key (--keys) or FILE (--key-file).\n"
        "\n"
        "A motor answers (success as --success says, \"Ok:\" by default):\n"
        "  ScanCw, ScanCcw, JogPlus, JogMinus  a continuous move at the set speed\n"
        "  GoHome 0                            a move to position 0\n"
        "  SetValue N                          a move to position N (a whole number)\n"
        "  SetValueREL N                       a move by N pulses (sign: direction)\n"
        "  JogCw, JogCcw                       a move by the jog pulses (--jog-pulse) towards\n"
        "                                      plus or minus\n"
        "  SetJogPulse N                       the jog pulses, N > 0 (refused while moving)\n"
        "  JogSpeed V                          a continuous move at V pulses/s (sign: direction);\n"
        "                                      changes the speed of such a move; 0 stops it\n"
        "  Stop                                a stop with a ramp of --ramp ms\n"
        "  StopEmergency                       a stop at once\n"
        "  SetSpeedAccTime LOW,HIGH,ACC        speed HIGH pulses/s, ramp ACC ms\n"
        "  SetSpeed N, SetHighSpeed N          speed N pulses/s\n"
        "  GetValue, IsBusy                    the position; 1 while moving or ramping, else 0\n"
        "SpeedLow, SpeedMiddle and SpeedHigh (200, 1000, 2000 pulses/s) go to the controller\n"
        "node and set every motor of it. A move or speed command while the motor moves or ramps\n"
        "(or while --moving other motors of the controller move) gets \"Er: Busy.\"; an\n"
        "unknown command \"Er: Bad command or parameter\"; a move towards a limit switch the\n"
        "motor is on \"Er: Cw limit detected.\" (\"Ccw\").\n"
        "Events go to System (the server relays them to its flgon listeners): _ChangedIsBusy 1\n"
        "at a start, _ChangedValue N every --value-interval ms while moving and once at the end,\n"
        "_ChangedIsBusy 0, _ChangedIsLimit 1/0, and \"_ErrorStop Failsafe limit ditected.\" when "
        "a\n"
        "switch stops a move. The events come from polls every --poll ms, skipped while lines\n"
        "keep reaching the node (less than --quiet ms apart), as a real driver does.\n"
        "The program ends when every node's connection has ended; its exit status is 1 when a\n"
        "node could not log in or lost its connection."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption hostOption
        = option(QStringLiteral("host"), QStringLiteral("The server's host."),
                 QStringLiteral("HOST"), QStringLiteral("localhost"));
    const QCommandLineOption portOption
        = option(QStringLiteral("port"), QStringLiteral("The server's port."),
                 QStringLiteral("PORT"), QStringLiteral("6057"));
    const QCommandLineOption keysOption
        = option(QStringLiteral("keys"), QStringLiteral("Folder of the NODE.key files."),
                 QStringLiteral("FOLDER"));
    const QCommandLineOption keyFileOption
        = option(QStringLiteral("key-file"), QStringLiteral("One key file for every node."),
                 QStringLiteral("FILE"));
    // Read with values(), which gives every occurrence in the order typed; value() would give only
    // the last one.
    const QCommandLineOption motorOption = option(
        QStringLiteral("motor"), QStringLiteral("A motor: NODE or NODE.CHANNEL (repeatable)."),
        QStringLiteral("NAME"));
    const QCommandLineOption speedOption
        = option(QStringLiteral("speed"), QStringLiteral("Speed at start, pulses a second."),
                 QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption rampOption
        = option(QStringLiteral("ramp"), QStringLiteral("From speed to a halt after Stop, ms."),
                 QStringLiteral("MS"), QStringLiteral("110"));
    const QCommandLineOption positionOption
        = option(QStringLiteral("position"), QStringLiteral("Position at start."),
                 QStringLiteral("N"), QStringLiteral("0"));
    // No default here or for --ccw-limit: every whole number is a possible position, so only the
    // option's absence can mean that there is no switch.
    const QCommandLineOption cwLimitOption
        = option(QStringLiteral("cw-limit"),
                 QStringLiteral("A limit switch at this position stops moves towards plus."),
                 QStringLiteral("N"));
    const QCommandLineOption ccwLimitOption
        = option(QStringLiteral("ccw-limit"),
                 QStringLiteral("A limit switch at this position stops moves towards minus."),
                 QStringLiteral("N"));
    const QCommandLineOption intervalOption
        = option(QStringLiteral("value-interval"),
                 QStringLiteral("Between two _ChangedValue while moving, ms."),
                 QStringLiteral("MS"), QStringLiteral("500"));
    const QCommandLineOption jogPulseOption
        = option(QStringLiteral("jog-pulse"),
                 QStringLiteral("Pulses of one JogCw or JogCcw at start (SetJogPulse changes it)."),
                 QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption successOption
        = option(QStringLiteral("success"), QStringLiteral("The reply to a command that was done."),
                 QStringLiteral("TEXT"), QStringLiteral("Ok:"));
    const QCommandLineOption movingOption = option(
        QStringLiteral("moving"),
        QStringLiteral("Motors of one controller that may move at once (1: one busy flag)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption quietOption = option(
        QStringLiteral("quiet"),
        QStringLiteral("The driver polls only after this long without a line, ms (0: always)."),
        QStringLiteral("MS"), QStringLiteral("100"));
    const QCommandLineOption pollOption
        = option(QStringLiteral("poll"), QStringLiteral("Between two polls of the controller, ms."),
                 QStringLiteral("MS"), QStringLiteral("50"));
    const QCommandLineOption verboseOption
        = option(QStringLiteral("verbose"), QStringLiteral("Print every line received and sent."));
    parser.addOptions({hostOption, portOption, keysOption, keyFileOption, motorOption, speedOption,
                       rampOption, positionOption, cwLimitOption, ccwLimitOption, intervalOption,
                       jogPulseOption, successOption, movingOption, quietOption, pollOption,
                       verboseOption});
    // Ends the program itself after --help, --version or an option it does not know.
    parser.process(app);

    // 2^40, about 1.1 * 10^12 pulses: small enough that a double holds every such position
    // exactly, and that adding a few of them stays well inside 64 bits.
    constexpr qint64 far = qint64(1) << 40;
    StageController::Settings settings;
    settings.motor.speed = double(number(parser, speedOption, 1, 1000000000));
    settings.motor.rampMs = number(parser, rampOption, 0, 60000);
    settings.motor.position = number(parser, positionOption, -far, far);
    // Left without a value unless the option is given; the comparison of the two limits below
    // depends on that.
    if (parser.isSet(cwLimitOption))
        settings.motor.cwLimit = number(parser, cwLimitOption, -far, far);
    if (parser.isSet(ccwLimitOption))
        settings.motor.ccwLimit = number(parser, ccwLimitOption, -far, far);
    // Compared only when both are given. The first two tests ask whether a limit is there, not
    // whether it differs from 0, so a switch at position 0 counts. Equal limits are refused too:
    // -100 and 100 pass, 5 and 5 do not.
    if (settings.motor.cwLimit && settings.motor.ccwLimit
        && *settings.motor.ccwLimit >= *settings.motor.cwLimit)
        usageError(QStringLiteral("--ccw-limit must lie below --cw-limit"));
    settings.motor.valueIntervalMs = number(parser, intervalOption, 1, 3600000);
    settings.motor.jogPulse = number(parser, jogPulseOption, 1, far);
    settings.motor.success = parser.value(successOption).toUtf8();
    settings.maxMoving = int(number(parser, movingOption, 1, 1000));
    settings.quietMs = number(parser, quietOption, 0, 60000);
    // The range is checked in 64 bits before the cast, so narrowing to int loses nothing; the same
    // holds for the port, whose upper bound is the largest quint16.
    const int pollMs = int(number(parser, pollOption, 1, 60000));
    const auto port = quint16(number(parser, portOption, 1, 65535));
    const bool verbose = parser.isSet(verboseOption);

    // The two are equal when both options are given or neither is, and both cases are refused. The
    // choice of key file below can therefore test just one of them.
    if (parser.isSet(keysOption) == parser.isSet(keyFileOption))
        usageError(QStringLiteral("give either --keys FOLDER or --key-file FILE"));
    // The channels of each node, in the order first named.
    std::map<QByteArray, QList<QByteArray>> nodes;
    // The map sorts its keys, so the order of the command line is kept here: "--motor b.1 --motor
    // a --motor b.2" gives b, a here, and in the map a with one empty channel and b with 1 and 2.
    QList<QByteArray> order;
    for (const QString &name : parser.values(motorOption)) {
        const QByteArray full = name.toUtf8();
        // The first dot divides the name: "pm.1" is channel 1 of node pm. Without a dot the
        // channel stays empty, which stands for the node itself being the motor.
        const qsizetype dot = full.indexOf('.');
        const QByteArray node = dot < 0 ? full : full.left(dot);
        const QByteArray channel = dot < 0 ? QByteArray() : full.mid(dot + 1);
        // Blanks and ">" have a meaning in the lines of the protocol, and a slash would change the
        // folder of NODE.key. Being static, it can be used in the lambda below without a capture.
        static const QByteArray forbidden(" \t>/\\");
        // Refuses ".1" (no node), "pm." (a dot but no channel) and "pm.1.2" (a second dot, left in
        // the channel). System is the name the events are sent to, so no node may take it.
        const bool bad = node.isEmpty() || (dot >= 0 && channel.isEmpty())
            || std::any_of(full.begin(), full.end(), [](char c) { return forbidden.contains(c); })
            || channel.contains('.') || node == "System";
        if (bad)
            usageError(QStringLiteral("not a motor name: \"%1\"").arg(name));
        // Must come before nodes[node] below, which creates the entry: afterwards every node would
        // count as known and order would stay empty.
        if (!nodes.count(node))
            order.append(node);
        QList<QByteArray> &channels = nodes[node];
        // Also catches a node without a channel given twice, as the empty channel is then already
        // in the list.
        if (channels.contains(channel))
            usageError(QStringLiteral("motor named twice: \"%1\"").arg(name));
        channels.append(channel);
    }
    if (order.isEmpty())
        usageError(QStringLiteral("name at least one --motor"));

    // Owns the nodes and keeps them alive while the event loop runs.
    std::vector<std::unique_ptr<StageNode>> stages;
    // Nodes whose connection has not ended yet.
    int running = 0;
    int status = 0;
    const QString host = parser.value(hostOption);
    for (const QByteArray &name : order) {
        auto stage = std::make_unique<StageNode>(name, nodes.at(name), settings);
        stage->setPollInterval(pollMs);
        const QString node = QString::fromUtf8(name);
        // The signals are connected before connectToServer(), so that nothing emitted during that
        // call is missed.
        QObject::connect(stage.get(), &StageNode::stateChanged, &app,
                         [node, &running](StageNode::State state) {
                             if (state == StageNode::State::LoggedIn)
                                 stampedPrint(QStringLiteral("%1 logged in").arg(node));
                             // The count goes down only for Unconnected, as && skips the right
                             // side otherwise. With three nodes it goes 2, 1, 0, and the last one
                             // ends the event loop.
                             if (state == StageNode::State::Unconnected && --running == 0)
                                 QCoreApplication::quit();
                         });
        // A failure is printed and remembered, but the other nodes go on; status is never set back
        // to 0. Filling both markers in one arg() call leaves a "%1" inside the reason as it is.
        QObject::connect(stage.get(), &StageNode::failed, &app,
                         [node, &status](const QString &reason) {
                             stampedPrint(QStringLiteral("%1: %2").arg(node, reason));
                             status = 1;
                         });
        if (verbose) {
            QObject::connect(
                stage.get(), &StageNode::lineReceived, &app,
                [](const QByteArray &line) { stampedPrint(QString::fromUtf8("< " + line)); });
            QObject::connect(stage.get(), &StageNode::lineSent, &app, [](const QByteArray &line) {
                stampedPrint(QString::fromUtf8("> " + line));
            });
        }
        // With "--keys k", node pm reads k/pm.key. The channels of a node need no key of their
        // own, as they share its connection.
        const QString keyFile = parser.isSet(keyFileOption)
            ? parser.value(keyFileOption)
            : QDir(parser.value(keysOption)).filePath(node + QLatin1String(".key"));
        // Counted before connecting, so that a connection ending during the call is taken from a
        // count that includes it.
        ++running;
        stage->connectToServer(host, port, keyFile);
        // Only the pointer moves; the node stays where it is, and its signal connections with it.
        stages.push_back(std::move(stage));
    }
    // Counts motors, not connections: b.1, b.2 and a are three motors on two nodes.
    stampedPrint(QStringLiteral("vexlor-stage: %1 motor(s) on %2:%3")
                     .arg(parser.values(motorOption).size())
                     .arg(host)
                     .arg(port));
    const int code = QCoreApplication::exec();
    // quit() ends the loop with 0, so after a normal end the status set by failed nodes decides.
    return code != 0 ? code : status;
}
