#pragma once

#include "stopjudge.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <deque>
#include <memory>

class Body;
class QEventLoop;
class ConfigStore;
class StageNode;
class StarsServer;
class VirtualGamepad;

// The real main window under a long run of ordinary use and of faults, all in this process on
// 127.0.0.1: a starslite server, two simulated stage nodes (Stage1 with motor X1 for a JOG,
// Stage2 with motor Y1 for a DRIVE), two WATCHes of those motors, ASSIGN lines for a button's
// press and release, `STARS_Reconnect 1`, and two virtual controllers ("Soak Pad A" holds the
// jog's stick, its hold button and the assigned button; "Soak Pad B" the drive's stick).
//
// A seeded random walk moves the sticks and buttons (about one step in seven followed by a pause of
// 2 to 8 s, as a hand leaves a stick at rest or held); meanwhile the server stops and listens again
// on the same port, a motor node leaves and comes back, and a controller is unplugged and plugged
// in again, each at random times around its interval. After a server restart every node logs in
// again after its own random delay, so that it comes sometimes before and sometimes after the
// program's own log-in. Every stop that should come is judged by a StopJudge from what the nodes'
// motors do; the rig keeps a short timeline (inputs, log-ins, the lines the nodes and the server
// received, the nodes' replies, the program's log lines) and keeps the part that led to the
// first missing stop.
//
// Typical use:
//   SoakRig::Options options;
//   options.seed = 7;
//   options.durationMs = 60000;
//   SoakRig rig(options);
//   QVERIFY2(rig.start(), qPrintable(rig.error()));
//   rig.run();                        // the event loop runs until the run and its settling end
//   QCOMPARE(rig.judge().figures().missing, 0);
class SoakRig : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        quint32 seed = 1;
        qint64 durationMs = 60000;
        int stepMs = 150; // between two moves of the random walk, per controller (randomised)
        int restartMs = 20000; // between two server restarts (randomised, 0: none)
        int nodeFaultMs = 15000; // between two leaves of a motor node (randomised, 0: none)
        int replugMs = 10000; // between two re-plugs of a controller (randomised, 0: none)
        qint64 graceMs = 1500; // how long an owed stop may take once it can reach its motor
    };

    struct Counts
    {
        int steps = 0;
        int restarts = 0;
        int nodeLeaves = 0;
        int replugs = 0;
        int stopLines = 0; // stop lines that reached a motor node
        int moveLines = 0; // move lines that reached a motor node
        // After a restart, whether the program or a node logged in first, per node.
        int programFirst = 0;
        int nodeFirst = 0;
    };

    explicit SoakRig(const Options &options, QObject *parent = nullptr);
    ~SoakRig() override;

    // Sets up the folder, server, nodes, window and controllers, and waits until the program is
    // logged in and both controllers are open; false (see error()) when any of that failed.
    [[nodiscard]] bool start();
    // Runs the walk and the faults for the run's duration, then brings the server and the nodes
    // back and waits out the grace of whatever is still owed.
    void run();

    [[nodiscard]] QString error() const { return error_; }
    [[nodiscard]] const StopJudge &judge() const { return judge_; }
    [[nodiscard]] const Counts &counts() const { return counts_; }
    // Milliseconds since start().
    [[nodiscard]] qint64 now() const { return clock_.elapsed(); }
    // The timeline before and up to the first missing stop, one stamped line each; empty when none
    // was missing. Of motor 0 (the jog) or 1 (the drive) alone with the argument.
    [[nodiscard]] QStringList firstMissingTimeline() const { return firstMissing_; }
    [[nodiscard]] QStringList firstMissingTimeline(int motor) const
    {
        return firstMissingOf_.at(std::size_t(motor));
    }

signals:
    // Once for each stop judged missing; `what` names the motor and the episode.
    void stopMissing(const QString &what);

private:
    struct Motor
    {
        QByteArray node; // Stage1
        QByteArray channel; // X1
        int pad = 0;
        std::unique_ptr<StageNode> stage;
        bool wanted = true; // the node should be on the server
        qint64 returnAt = 0; // not before this
        qint64 lastLineAt = -1; // when a line last reached the motor
    };
    struct PadState
    {
        QString name;
        std::unique_ptr<VirtualGamepad> pad;
        qint64 plugAt = -1; // unplugged: when it is plugged in again
        qint16 stick = 0;
        bool hold = false; // pad A only
        bool button = false; // pad A only
        qint64 nextStep = 0;
    };

    void tick();
    void step(int padIndex);
    void applyInputs(int padIndex);
    [[nodiscard]] int inputDirection(int motor) const;
    void sampleMotors(std::optional<int> onlyNode = std::nullopt);
    void updateReachable(bool programLast);
    bool startServer();
    void stopServer();
    void holdPort();
    void leaveNode();
    void replug();
    void note(const QString &what);
    void onMissing(const StopJudge::Episode &e);
    [[nodiscard]] qint64 jitter(int meanMs);
    [[nodiscard]] QString motorName(int m) const;
    [[nodiscard]] bool writeConfig(const QString &path) const;

    Options options_;
    QRandomGenerator rng_;
    QElapsedTimer clock_;
    QTemporaryDir dir_;
    QString error_;
    quint16 port_ = 0;
    std::unique_ptr<StarsServer> server_;
    // Holds the port, bound but not listening, while the server is down: a connection is refused
    // as by a stopped server, and no other program on the machine is handed the port meanwhile.
    std::unique_ptr<QTcpSocket> portHolder_;
    qint64 serverBackAt_ = -1; // stopped: when it listens again
    int listenFailures_ = 0;
    std::array<Motor, 2> motors_;
    std::array<PadState, 2> pads_;
    std::unique_ptr<ConfigStore> store_;
    std::unique_ptr<Body> body_;
    StopJudge judge_;
    Counts counts_;
    QTimer ticker_;
    qint64 nextRestart_ = 0;
    qint64 nextNodeFault_ = 0;
    qint64 nextReplug_ = 0;
    qint64 endAt_ = 0;
    qint64 settledSince_ = -1;
    bool chaos_ = false;
    bool programIn_ = false;
    QStringList loggedIn_; // as the server had it at the last look
    QEventLoop *loop_ = nullptr;
    // After a restart: nodes whose log-in order against the program is still to be counted.
    QList<QByteArray> orderPending_;
    std::deque<std::pair<qint64, QString>> timeline_;
    QStringList firstMissing_;
    std::array<QStringList, 2> firstMissingOf_;
};
