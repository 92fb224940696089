/*
 * Drives a window, a server, two nodes and two controllers from one 10 ms timer and reports to a
 * judge what the motors should do and what they do. tick() moves the sticks, causes the faults,
 * brings back what is due, samples the motors and then lets the judge decide. The judge learns the
 * asked direction from inputDirection(), the real one from sampleMotors() and who is on the server
 * from updateReachable(); it calls onMissing() back, which copies the timeline that note()
 * collects. start() must succeed before run(), which only sets the times and spins an event loop
 * until tick() quits it.
 */
#include "soakrig.h"

#include "app/configstore.h"
#include "mapping/body.h"
#include "tools/stage/stagenode.h"
#include "tools/starslite/starsserver.h"
#include "virtualgamepad.h"

#include <QEventLoop>
#include <QFile>
#include <QTest>

namespace {

constexpr int leftX = 0;
constexpr int buttonA = 0;
constexpr int leftShoulder = 9;
constexpr qint16 fullStick = 32767;
// The walk keeps clear of the dead zones' edges (0.1 for the jog, 0.3 for the drive), so that
// what the input asks is never a matter of rounding: rest within 0.04, out from 0.45.
constexpr double restAtMost = 0.04;
constexpr double outAtLeast = 0.45;
constexpr double jogDeadZone = 0.1;
constexpr double driveDeadZone = 0.3;
constexpr int tickMs = 10;
// About one step of the walk in seven is followed by a pause of 2 to 8 s.
constexpr int dwellPercent = 15;
constexpr int dwellMinMs = 2000;
// bounded(6001) gives 0 to 6000, so a pause lasts 2000 to 8000 ms.
constexpr int dwellSpanMs = 6001;
// How long a set-up step may take before the rig gives up.
constexpr int setupWaitMs = 10000;
// The timeline keeps this much of the past, and a missing stop's copy at most this many lines.
constexpr qint64 timelineKeepMs = 60000;
constexpr qsizetype missingLines = 400;
// After the run, how long the server and the nodes have to come back before the rig stops.
constexpr qint64 settleLimitMs = 30000;

const QByteArray programNode = "Vexlor";

// False on a short write too; opening with WriteOnly empties a file that already exists.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString seconds(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 3);
}

} // namespace

SoakRig::SoakRig(const Options &options, QObject *parent)
    : QObject(parent)
    , options_(options)
    , rng_(options.seed)
    , judge_(2, options.graceMs)
{
    // Index 0 is the jog and index 1 the drive in motors_, in firstMissingOf_ and for the judge.
    // Pad i serves motor i, and step() and replug() rely on that when they use one index for both.
    motors_[0].node = "Stage1";
    motors_[0].channel = "X1";
    motors_[0].pad = 0;
    motors_[1].node = "Stage2";
    motors_[1].channel = "Y1";
    motors_[1].pad = 1;
    pads_[0].name = QStringLiteral("Soak Pad A");
    pads_[1].name = QStringLiteral("Soak Pad B");
    judge_.setMissingHandler([this](const StopJudge::Episode &e) { onMissing(e); });
    ticker_.setInterval(tickMs);
    connect(&ticker_, &QTimer::timeout, this, &SoakRig::tick);
}

SoakRig::~SoakRig()
{
    // Stopped first, so that no tick meets members that are half torn down.
    ticker_.stop();
    // The window goes first: its stops go out while the server and nodes are still there.
    body_.reset();
    // A rig whose start() failed early can have motors without a stage, hence the null check.
    for (Motor &m : motors_) {
        if (m.stage)
            m.stage->disconnectFromServer();
    }
    for (Motor &m : motors_)
        m.stage.reset();
    server_.reset();
}

QString SoakRig::motorName(int m) const
{
    const Motor &motor = motors_.at(std::size_t(m));
    return QString::fromLatin1(motor.node + '.' + motor.channel)
        + (m == 0 ? QStringLiteral(" (JOG)") : QStringLiteral(" (DRIVE)"));
}

// The default step of 150 ms becomes 45 to 255 ms. A mean of 0 gives 0, which would be due at
// once, so tick() checks that a fault's interval is above 0 before it looks at the time.
qint64 SoakRig::jitter(int meanMs)
{
    // Between 0.3 and 1.7 times the mean.
    return qint64(meanMs) * (300 + rng_.bounded(1401)) / 1000;
}

void SoakRig::note(const QString &what)
{
    const qint64 t = now();
    timeline_.emplace_back(t, what);
    // Entries are stamped as they are added, so the oldest are at the front and trimming can stop
    // at the first one young enough.
    while (!timeline_.empty() && timeline_.front().first < t - timelineKeepMs)
        timeline_.pop_front();
}

// Needs port_, so the server must have listened before. The JOG and DRIVE lines and
// inputDirection() describe the same rule and must change together: the jog takes the stick of CA
// while B_LS is held, the drive the stick of CB alone.
bool SoakRig::writeConfig(const QString &path) const
{
    const QByteArray key = dir_.filePath(QStringLiteral("Vexlor.key")).toUtf8();
    const QByteArray config = "Name_On_STARS Vexlor\n"
                              "STARS_Server 127.0.0.1\n"
                              "STARS_Port "
        + QByteArray::number(port_) + "\nKey_File_Name \"" + key
        + "\"\n"
          "STARS_Reconnect 1\n"
          "CONTROLLER CA \"Soak Pad A\" \"*\"\n"
          "CONTROLLER CB \"Soak Pad B\" \"*\"\n"
          "BUTTON A_LX leftx \"Left X\"\n"
          "BUTTON B_LS leftshoulder \"L Shoulder\"\n"
          "BUTTON B_A a \"A\"\n"
          "ACTION ShO \"Shutter open\" Shutter Open\n"
          "ACTION ShC \"Shutter close\" Shutter Close\n"
          "ASSIGN \"Sh open\" CA B_A 0 1 ShO\n"
          "ASSIGN \"Sh close\" CA B_A 0 0 ShC\n"
          "JOG JgX \"X jog\" CA A_LX Stage1.X1 \"JogSpeed {value}\" Stop max=1000 hold=B_LS\n"
          "DRIVE DrY \"Y drive\" CB A_LX Stage2.Y1 ScanCw ScanCcw Stop\n"
          "WATCH WX \"X\" Stage1.X1 ask=GetValue every=1\n"
          "WATCH WY \"Y\" Stage2.Y1 ask=GetValue\n";
    return writeFile(path, config);
}

bool SoakRig::start()
{
    // Comes first because note() and the judge's calls are stamped with now().
    clock_.start();
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return false;
    }
    // One file serves both sides: the server is given the folder, the node or the program the path
    // of its own file.
    for (const QByteArray &node : {programNode, motors_[0].node, motors_[1].node}) {
        if (!writeFile(dir_.filePath(QString::fromLatin1(node) + QStringLiteral(".key")),
                       node + "-key\n")) {
            error_ = QStringLiteral("cannot write a key file");
            return false;
        }
    }
    if (!startServer()) {
        error_ = QStringLiteral("the server does not listen");
        return false;
    }
    for (Motor &m : motors_) {
        StageController::Settings settings;
        settings.motor.speed = 1000;
        m.stage = std::make_unique<StageNode>(m.node, QList<QByteArray> {m.channel}, settings);
        m.stage->setPollInterval(20);
        StageNode *stage = m.stage.get();
        // The handlers keep the index and look the motor up when they run, as the loop's reference
        // is gone by then.
        const int index = int(&m - motors_.data());
        connect(stage, &StageNode::lineReceived, this, [this, index](const QByteArray &line) {
            Motor &motor = motors_.at(std::size_t(index));
            if (!line.startsWith(programNode + '>'))
                return;
            note(QString::fromLatin1(motor.node) + QStringLiteral(" < ") + QString::fromUtf8(line));
            // For "Vexlor>Stage1.X1 JogSpeed 0" the target is the first 17 characters and the text
            // "JogSpeed 0", a stop line. The exact comparison has to come before
            // startsWith("JogSpeed"), or a jog's zero speed would count as a move. lastLineAt is
            // set for any line to the motor, also one that is neither stop nor move.
            const QByteArray target = programNode + '>' + motor.node + '.' + motor.channel + ' ';
            if (!line.startsWith(target))
                return;
            const QByteArray text = line.mid(target.size());
            motor.lastLineAt = now();
            if (text == "Stop" || text == "JogSpeed 0")
                ++counts_.stopLines;
            else if (text.startsWith("JogSpeed") || text.startsWith("Scan"))
                ++counts_.moveLines;
        });
        connect(stage, &StageNode::lineSent, this, [this, index](const QByteArray &line) {
            // Value reports stay out of the timeline, where they would crowd out the rest, but
            // they still cause a sample.
            if (!line.contains("_ChangedValue"))
                note(QString::fromLatin1(motors_.at(std::size_t(index)).node)
                     + QStringLiteral(" > ") + QString::fromUtf8(line));
            // The motor has taken the line by the time its reply goes.
            sampleMotors(index);
        });
        connect(stage, &StageNode::failed, this, [this, index](const QString &why) {
            note(QString::fromLatin1(motors_.at(std::size_t(index)).node)
                 + QStringLiteral(" ends: ") + why);
        });
        stage->connectToServer(QStringLiteral("127.0.0.1"), port_,
                               dir_.filePath(QString::fromLatin1(m.node) + QStringLiteral(".key")));
    }
    // Both nodes are on the server before the window is built, so the program finds its motors
    // there when it logs in.
    if (!QTest::qWaitFor(
            [this] {
                return motors_[0].stage->state() == StageNode::State::LoggedIn
                    && motors_[1].stage->state() == StageNode::State::LoggedIn;
            },
            setupWaitMs)) {
        error_ = QStringLiteral("the stage nodes did not log in");
        return false;
    }

    const QString config = dir_.filePath(QStringLiteral("config.cfg"));
    // Kept as a member declared before body_, so the store outlives the window built from it.
    store_ = std::make_unique<ConfigStore>();
    if (!writeConfig(config) || !store_->read(config)) {
        error_ = QStringLiteral("cannot write or read the configuration");
        return false;
    }
    body_ = std::make_unique<Body>(*store_);
    connect(body_.get(), &Body::log, this,
            [this](const QString &msg, const QColor &) { note(QStringLiteral("log: ") + msg); });
    body_->show();
    // updateReachable() sets programIn_ when the server reports the log-in; the wait runs the
    // event loop that delivers it.
    if (!QTest::qWaitFor([this] { return programIn_; }, setupWaitMs)) {
        error_ = QStringLiteral("the program did not log in");
        return false;
    }
    for (PadState &p : pads_) {
        VirtualGamepad::Shape shape;
        shape.name = p.name;
        p.pad = std::make_unique<VirtualGamepad>(shape);
        if (!p.pad->isAttached()) {
            error_ = QStringLiteral("no virtual controller");
            return false;
        }
    }
    // A controller takes settings once the program has opened it.
    if (!QTest::qWaitFor(
            [this] { return pads_[0].pad->setAxis(leftX, 0) && pads_[1].pad->setAxis(leftX, 0); },
            setupWaitMs)) {
        error_ = QStringLiteral("the program did not open the controllers");
        return false;
    }
    note(QStringLiteral("set up: program, nodes and controllers ready"));
    // Started last because tick() uses the stage of both motors without a null check.
    ticker_.start();
    return true;
}

bool SoakRig::startServer()
{
    // The holder has to let go of the port before the new server can listen on it.
    portHolder_.reset();
    // Stays local until it listens, so after a failure server_ is still null and tick() tries
    // again.
    auto server = std::make_unique<StarsServer>();
    server->setKeyFolder(dir_.path());
    // As the real servers do: a line for a node that is not there comes back "is down".
    server->setBounceUnknown(true);
    server->setRecording(false);
    // port_ is 0 for the first call; the port found then is asked for again at each restart,
    // because the written configuration and the nodes go on using it.
    if (!server->listen(port_)) {
        holdPort();
        return false;
    }
    port_ = server->port();
    connect(server.get(), &StarsServer::loggedIn, this, [this](const QString &node) {
        note(node + QStringLiteral(" logs in"));
        const QByteArray name = node.toLatin1();
        if (name == programNode) {
            // Nodes still pending when the program arrives came after it. If Stage1 logs in, then
            // the program, then Stage2, nodeFirst and programFirst each grow by one, and Stage2's
            // own log-in finds nothing left to remove.
            counts_.programFirst += int(orderPending_.size());
            orderPending_.clear();
        } else if (orderPending_.removeOne(name)) {
            ++counts_.nodeFirst;
        }
        updateReachable(name == programNode);
    });
    connect(server.get(), &StarsServer::clientDisconnected, this,
            [this] { updateReachable(false); });
    connect(server.get(), &StarsServer::messageReceived, this,
            [this](const QString &node, const QByteArray &line) {
                if (node.toLatin1() == programNode)
                    note(QStringLiteral("server < ") + QString::fromUtf8(line));
            });
    server_ = std::move(server);
    return true;
}

void SoakRig::holdPort()
{
    // Before the first successful listen there is no port to hold.
    if (port_ == 0)
        return;
    portHolder_ = std::make_unique<QTcpSocket>();
    // A failed bind is noted but does not end the run, which goes on without a holder.
    if (!portHolder_->bind(QHostAddress::LocalHost, port_, QAbstractSocket::ReuseAddressHint)) {
        note(QStringLiteral("the port cannot be held while the server is down: ")
             + portHolder_->errorString());
        portHolder_.reset();
    }
}

void SoakRig::stopServer()
{
    note(QStringLiteral("server stops"));
    ++counts_.restarts;
    server_.reset();
    holdPort();
    // Called after the reset, so the list of logged-in nodes is empty and both motors become
    // unreachable for the judge.
    updateReachable(false);
    // The server stays down for 200 to 1500 ms. Log-in orders still open from an earlier restart
    // are dropped uncounted.
    serverBackAt_ = now() + 200 + rng_.bounded(1301);
    orderPending_.clear();
    // The later time wins: a node that leaveNode() sent away for longer than this restart keeps
    // its own return time.
    for (Motor &m : motors_) {
        // Each node comes back on its own time: before the program's next try, or after it.
        m.returnAt = qMax(m.returnAt, serverBackAt_ + qint64(rng_.bounded(2501)));
        orderPending_.append(m.node);
    }
}

void SoakRig::leaveNode()
{
    // Only a logged-in node can leave. With none present the fault is skipped and not counted, and
    // tick() sets the time of the next one all the same.
    QList<int> present;
    for (int i = 0; i < int(motors_.size()); ++i) {
        if (motors_.at(std::size_t(i)).stage->state() == StageNode::State::LoggedIn)
            present.append(i);
    }
    if (present.isEmpty())
        return;
    Motor &m = motors_.at(std::size_t(present.at(int(rng_.bounded(int(present.size()))))));
    note(QString::fromLatin1(m.node) + QStringLiteral(" leaves the server"));
    ++counts_.nodeLeaves;
    m.stage->disconnectFromServer();
    // Away for 300 to 4000 ms; tick() connects the node again after that.
    m.returnAt = now() + 300 + rng_.bounded(3701);
}

void SoakRig::replug()
{
    const int i = int(rng_.bounded(2));
    PadState &p = pads_.at(std::size_t(i));
    if (!p.pad)
        return;
    note(p.name + QStringLiteral(" unplugged"));
    ++counts_.replugs;
    p.pad.reset();
    // SDL tells the program the elements went back to rest.
    p.stick = 0;
    p.hold = false;
    p.button = false;
    // A new controller follows after 300 to 2000 ms.
    p.plugAt = now() + 300 + rng_.bounded(1701);
    // Without a pad inputDirection() gives 0, so from this moment the judge expects the motor to
    // rest.
    judge_.setInput(i, inputDirection(i), now());
}

// Returns -1, 0 or 1. A stick at -16384 is about -0.50, beyond both dead zones: the drive is asked
// for -1, the jog for -1 only while the hold button is down and for 0 otherwise.
int SoakRig::inputDirection(int motor) const
{
    const PadState &p = pads_.at(std::size_t(motors_.at(std::size_t(motor)).pad));
    if (!p.pad)
        return 0;
    const double v = double(p.stick) / fullStick;
    if (motor == 0)
        return p.hold && qAbs(v) > jogDeadZone ? (v > 0 ? 1 : -1) : 0;
    return qAbs(v) > driveDeadZone ? (v > 0 ? 1 : -1) : 0;
}

void SoakRig::step(int padIndex)
{
    PadState &p = pads_.at(std::size_t(padIndex));
    if (!p.pad)
        return;
    ++counts_.steps;
    // The depth runs from 0.45 to 1, with either sign. A draw of 0.5 gives 0.725, which is 23756
    // of 32767.
    const auto out = [this] {
        const double depth = outAtLeast + (1.0 - outAtLeast) * rng_.generateDouble();
        return qint16((rng_.bounded(2) ? 1 : -1) * qRound(depth * fullStick));
    };
    // Anywhere within about 1311 of the centre, so a resting stick is seldom exactly 0, as with a
    // real one.
    const auto rest = [this] {
        return qint16(qRound((rng_.generateDouble() * 2 - 1) * restAtMost * fullStick));
    };
    // Of 100 rolls, 35 push the stick out, 15 reverse it and 25 let it rest. The last 25 go to the
    // hold button (13) and the assigned button (12) on pad A, and to another push on pad B, which
    // has no buttons in play.
    const int roll = int(rng_.bounded(100));
    qint16 stick = p.stick;
    bool hold = p.hold;
    bool button = p.button;
    if (roll < 35)
        stick = out();
    else if (roll < 50)
        stick = p.stick == 0 ? out() : qint16(qBound(-fullStick, -int(p.stick), int(fullStick)));
    else if (roll < 75)
        stick = rest();
    else if (padIndex == 0 && roll < 88)
        hold = p.hold ? rng_.bounded(4) != 0 : true; // held most of the time
    else if (padIndex == 0)
        button = !p.button;
    else
        stick = out();
    // The state follows only what the pad accepted, so a refused setting does not make the judge
    // expect a movement the program never saw.
    if (stick != p.stick && p.pad->setAxis(leftX, stick))
        p.stick = stick;
    if (hold != p.hold && p.pad->setButton(leftShoulder, hold))
        p.hold = hold;
    if (button != p.button && p.pad->setButton(buttonA, button))
        p.button = button;
    const int motor = padIndex; // pad A holds the jog, pad B the drive
    const int direction = inputDirection(motor);
    note(QStringLiteral("%1: stick %2%3%4, asks %5")
             .arg(p.name, QString::number(double(p.stick) / fullStick, 'f', 2),
                  padIndex == 0 ? (p.hold ? QStringLiteral(" hold") : QStringLiteral(" no hold"))
                                : QString(),
                  padIndex == 0 && p.button ? QStringLiteral(" A down") : QString(),
                  QString::number(direction)));
    judge_.setInput(motor, direction, now());
}

// With an index it looks at that motor alone. The handlers in start() need this, since a node may
// send lines while the other has no stage yet.
void SoakRig::sampleMotors(std::optional<int> onlyNode)
{
    for (int i = 0; i < int(motors_.size()); ++i) {
        if (onlyNode && *onlyNode != i)
            continue;
        const Motor &m = motors_.at(std::size_t(i));
        const StageMotor *motor = m.stage->controller().motor(m.channel);
        if (!motor)
            continue;
        // lastLineAt is -1 until a first line has reached the motor, and the judge then gets no
        // time instead of a false one.
        judge_.setMotor(i, motor->direction(), now(),
                        m.lastLineAt >= 0 ? std::optional<qint64>(m.lastLineAt) : std::nullopt);
    }
}

void SoakRig::updateReachable(bool programLast)
{
    const QStringList in = server_ ? server_->loggedInNodes() : QStringList();
    // Compares with the previous list, so it has to run before loggedIn_ is replaced. Arrivals are
    // noted by the loggedIn handler.
    for (const QString &node : std::as_const(loggedIn_)) {
        if (!in.contains(node))
            note(node + QStringLiteral(" is off the server"));
    }
    loggedIn_ = in;
    programIn_ = in.contains(QString::fromLatin1(programNode));
    for (int i = 0; i < int(motors_.size()); ++i) {
        // A stop needs both ends: the program to send it and the node to take it.
        const bool reachable
            = programIn_ && in.contains(QString::fromLatin1(motors_.at(std::size_t(i)).node));
        judge_.setReachable(i, reachable, programLast, now());
    }
}

void SoakRig::onMissing(const StopJudge::Episode &e)
{
    const QString what
        = QStringLiteral("%1 runs %2 while its input asks %3, since %4 s; reachable since %5 s "
                         "(%6); judged at %7 s")
              .arg(motorName(e.motor), QString::number(e.motorDirection),
                   QString::number(e.inputDirection), seconds(e.start), seconds(e.reachable),
                   e.afterReturn ? (e.programLast ? QStringLiteral("the program logged in last")
                                                  : QStringLiteral("the node logged in last"))
                                 : QStringLiteral("reachable throughout"),
                   seconds(e.end));
    // Noted before the timeline is copied, so the copy ends with the verdict.
    note(QStringLiteral("MISSING STOP: ") + what);
    QStringList &ofMotor = firstMissingOf_.at(std::size_t(e.motor));
    // Only a motor's first missing stop is copied, from 3 s before the episode began; later ones
    // are just noted and signalled.
    if (ofMotor.isEmpty()) {
        ofMotor.append(QStringLiteral("first missing stop: ") + what);
        for (const auto &[t, line] : timeline_) {
            if (t >= e.start - 3000)
                ofMotor.append(seconds(t) + QLatin1Char(' ') + line);
        }
        // The headline at index 0 stays and the oldest lines after it go: of 450 entries, 50 are
        // removed from index 1 on.
        if (ofMotor.size() > missingLines)
            ofMotor.remove(1, ofMotor.size() - missingLines);
    }
    // Still empty means no motor had a missing stop before, so ofMotor was filled just above.
    if (firstMissing_.isEmpty())
        firstMissing_ = ofMotor;
    emit stopMissing(what);
}

void SoakRig::tick()
{
    const qint64 t = now();
    // The walk and the faults end with chaos_, while the returns further down go on, so whatever
    // was taken away still comes back.
    if (chaos_) {
        for (int i = 0; i < int(pads_.size()); ++i) {
            PadState &p = pads_.at(std::size_t(i));
            if (t >= p.nextStep) {
                step(i);
                // Now and then a hand leaves the controller as it is for a while: long enough
                // for a stop that is owed to be judged.
                p.nextStep = t
                    + (int(rng_.bounded(100)) < dwellPercent
                           ? dwellMinMs + rng_.bounded(dwellSpanMs)
                           : jitter(options_.stepMs));
            }
        }
        // A restart that falls due while the server is down waits until it listens again.
        if (options_.restartMs > 0 && server_ && t >= nextRestart_) {
            stopServer();
            nextRestart_ = t + jitter(options_.restartMs);
        }
        if (options_.nodeFaultMs > 0 && t >= nextNodeFault_) {
            leaveNode();
            nextNodeFault_ = t + jitter(options_.nodeFaultMs);
        }
        if (options_.replugMs > 0 && t >= nextReplug_) {
            replug();
            nextReplug_ = t + jitter(options_.replugMs);
        }
        // The remaining absences of the server and the nodes are cut short; an unplugged
        // controller keeps its plugAt, at most 2 s away.
        if (t >= endAt_) {
            chaos_ = false;
            note(QStringLiteral("the run ends; the server and the nodes come back"));
            if (!server_)
                serverBackAt_ = t;
            for (Motor &m : motors_)
                m.returnAt = t;
        }
    }
    if (!server_ && serverBackAt_ >= 0 && t >= serverBackAt_) {
        if (startServer()) {
            note(QStringLiteral("server listens again on port %1").arg(port_));
            listenFailures_ = 0;
            serverBackAt_ = -1;
        } else if (++listenFailures_ * tickMs > setupWaitMs) {
            // A failed listen is tried again at the next tick. The 1001st failure in a row makes
            // 1001 * 10 ms, more than the 10000 allowed, and ends the run with an error.
            error_ = QStringLiteral("the server could not listen again on port %1").arg(port_);
            if (loop_)
                loop_->quit();
        }
    }
    for (Motor &m : motors_) {
        // Covers a node that left, one cut off by a restart and one whose attempt failed. Asking
        // for Unconnected keeps an attempt in progress from being started again.
        if (server_ && t >= m.returnAt && m.stage->state() == StageNode::State::Unconnected) {
            note(QString::fromLatin1(m.node) + QStringLiteral(" connects"));
            m.stage->connectToServer(
                QStringLiteral("127.0.0.1"), port_,
                dir_.filePath(QString::fromLatin1(m.node) + QStringLiteral(".key")));
        }
    }
    for (int i = 0; i < int(pads_.size()); ++i) {
        PadState &p = pads_.at(std::size_t(i));
        // The new controller starts at rest, which matches the state replug() left in p.
        if (!p.pad && p.plugAt >= 0 && t >= p.plugAt) {
            VirtualGamepad::Shape shape;
            shape.name = p.name;
            p.pad = std::make_unique<VirtualGamepad>(shape);
            p.plugAt = -1;
            note(p.name + QStringLiteral(" plugged in"));
        }
    }
    // Sampled before the check, so the judge decides on where the motors are in this tick.
    sampleMotors();
    judge_.check(t);
    if (!chaos_ && loop_) {
        // The program and the two nodes make 3. If one drops out the settling time starts over.
        const bool allIn = programIn_ && loggedIn_.size() == int(motors_.size()) + 1;
        if (!allIn)
            settledSince_ = -1;
        else if (settledSince_ < 0)
            settledSince_ = t;
        // With the default grace of 1500 ms, all must have been in for more than 2000 ms, so a
        // stop owed since the last log-in is still judged. The limit of 30 s after endAt_ ends the
        // wait in any case, with an error if someone is absent then.
        if ((settledSince_ >= 0 && t - settledSince_ > options_.graceMs + 500)
            || t - endAt_ > settleLimitMs) {
            if (settledSince_ < 0)
                error_ = QStringLiteral("the server and the nodes did not all come back");
            loop_->quit();
        }
    }
}

void SoakRig::run()
{
    const qint64 t = now();
    endAt_ = t + options_.durationMs;
    // The first faults are timed from here and not from start(), whose ticker has been running
    // since.
    nextRestart_ = t + jitter(options_.restartMs);
    nextNodeFault_ = t + jitter(options_.nodeFaultMs);
    nextReplug_ = t + jitter(options_.replugMs);
    chaos_ = true;
    settledSince_ = -1;
    QEventLoop loop;
    // tick() looks for the end of the settling only while loop_ is set. It points to a local, so
    // it is cleared before that goes out of scope.
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}
