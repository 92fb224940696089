#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// One simulated stepping motor: where it is and how it moves (the controller's side), and what
// its driver has told the listeners so far (the driver's side). Times are milliseconds on the
// caller's clock; the motor never reads a clock itself.
//
// The controller moves the motor whatever the driver does: a move runs until it is stopped, ends
// at its target, or meets a limit switch, where the motor halts at once. The driver learns of
// all that only when it polls (report()), and then tells it in the order a listener needs it:
// the limit first, then the last position, then that the motor stopped.
//
// A command is answered with the reply text (after "@Command "); the events that go with it
// (a move's "_ChangedIsBusy 1") come back beside it, for the caller to send after the reply.
class StageMotor
{
public:
    struct Settings
    {
        double speed = 1000; // pulses a second
        qint64 rampMs = 110; // from speed to a halt after Stop
        std::optional<qint64> cwLimit; // a switch at this position stops a move towards plus
        std::optional<qint64> ccwLimit; // and this one a move towards minus
        qint64 position = 0;
        qint64 valueIntervalMs = 500; // between two _ChangedValue while moving
        qint64 jogPulse = 100; // the length of a JogCw or JogCcw, until SetJogPulse changes it
        QByteArray success = "Ok:"; // the reply to a command that was done
    };

    struct Answer
    {
        QByteArray reply;
        QList<QByteArray> events;
    };

    StageMotor();
    explicit StageMotor(const Settings &settings);

    // Runs the controller up to `now`.
    void advance(qint64 now);
    // What the driver tells its listeners after polling the controller at `now`.
    [[nodiscard]] QList<QByteArray> report(qint64 now);
    // One command with its parameters, at `now`. `othersBusy`: another motor of the same
    // controller moves and this controller lets no more move at once.
    [[nodiscard]] Answer command(const QByteArray &name, const QByteArray &params, qint64 now,
                                 bool othersBusy);
    // The speed that the controller's step commands choose for every motor.
    void setSpeed(double pulsesPerSecond) { settings_.speed = pulsesPerSecond; }

    // Moving or ramping down, as the controller has it after the last advance().
    [[nodiscard]] bool busy() const { return motion_ != Motion::Idle; }
    // +1 or -1 while moving at speed (not ramping down after a stop), 0 otherwise, as of the last
    // advance(); a scan or a jog with no switch in its way keeps it until a line ends it.
    [[nodiscard]] int direction() const;
    [[nodiscard]] qint64 value() const;
    // +1 on the plus switch, -1 on the minus switch, 0 between them.
    [[nodiscard]] int limit() const;

private:
    enum class Motion {
        Idle,
        Constant, // at a steady velocity, perhaps towards a target
        Ramp, // slowing down to a halt after a stop
    };
    enum class Kind { Scan, Jog, Target };

    // A move to `target`, or none when the motor is there already (then only the reply).
    Answer moveTo(qint64 target, qint64 now);

    // Starts a move towards +1 or -1 at the set speed, or to a target; the reply text.
    Answer start(int direction, Kind kind, std::optional<double> target, qint64 now);
    void rampDown(qint64 now);
    void halt();
    [[nodiscard]] bool limitAhead(int direction) const;

    Settings settings_;
    double position_ = 0;
    Motion motion_ = Motion::Idle;
    Kind kind_ = Kind::Scan;
    double velocity_ = 0; // signed, pulses a second; at the start of the ramp while ramping
    std::optional<double> target_;
    qint64 rampStart_ = 0;
    qint64 rampMs_ = 0;
    qint64 lastAdvance_ = 0;
    bool limitStopped_ = false; // halted by a switch, not yet reported

    // What the listeners were told.
    bool reportedBusy_ = false;
    int reportedLimit_ = 0;
    qint64 reportedValue_ = 0;
    qint64 lastValueAt_ = 0;
};
