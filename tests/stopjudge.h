#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Judges, from outside the program, whether every motor that should stop stops: it hears which
// way each motor's input asks it to run, which way the motor runs at its node, and whether the
// motor can be reached (the program logged in and the motor's node on the server). It knows
// nothing of how the program does it. Times are milliseconds on the caller's clock.
//
// The rule: a motor that runs while its input asks otherwise (at rest, held the other way, its
// controller unplugged, its hold button released) is owed a stop. From the moment it is owed one
// and can be reached (whichever of the two comes later), the owed stop has `graceMs` to arrive,
// that is, for the motor to stop or to turn the way the input asks. Each such stretch is one
// episode, ended in one of three ways:
// - seen: the motor stopped or turned the asked way (an expected stop that came);
// - missing: it was still running the wrong way `graceMs` after it could be reached (an expected
//   stop that never came in time; judged once, at that moment);
// - overtaken: the input came round to the way the motor runs before the stop was judged (no stop
//   was owed any more; such episodes are not counted as expected).
// An episode that never became reachable and was overtaken is dropped altogether.
class StopJudge
{
public:
    struct Episode
    {
        int motor = 0;
        qint64 start = 0; // the motor began to run against its input
        qint64 reachable = 0; // from when the stop could arrive (>= start)
        qint64 end = 0; // when it was seen, judged missing, or overtaken
        // The stop could reach the motor only after a return (the node's or the program's log-in
        // came after the episode started), and which of the two came last.
        bool afterReturn = false;
        bool programLast = false;
        int motorDirection = 0;
        int inputDirection = 0;
    };

    struct Figures
    {
        int seen = 0;
        int missing = 0;
        int overtaken = 0;
        // Missing stops counted once per motion: a motor that never stopped between two missing
        // stops (the program lost track of it, and each later input change owes another) counts
        // one here.
        int runaways = 0;
        // From the later of input change and reachability to the stop, for every stop seen;
        // those seen after a return separately, by which log-in came last.
        QList<qint64> delays;
        QList<qint64> nodeReturnDelays;
        QList<qint64> programReturnDelays;
        [[nodiscard]] int expected() const { return seen + missing; }
    };

    StopJudge(int motors, qint64 graceMs);

    // Called once for each episode judged missing, at the moment it is judged.
    void setMissingHandler(std::function<void(const Episode &)> handler)
    {
        onMissing_ = std::move(handler);
    }

    // The way the input asks motor `m` to run: -1, 0 (rest) or +1.
    void setInput(int m, int direction, qint64 now);
    // The way motor `m` runs at its node: -1, 0 or +1. `lineAt`: when the last line reached the
    // motor's node (the stop is dated by it when it ended an episode).
    void setMotor(int m, int direction, qint64 now, std::optional<qint64> lineAt = std::nullopt);
    // Whether a stop can reach motor `m` now; `programLast`: the program's log-in, not the
    // node's, made it reachable.
    void setReachable(int m, bool reachable, bool programLast, qint64 now);
    // Judges the episodes whose grace has run out by `now`.
    void check(qint64 now);

    [[nodiscard]] const Figures &figures() const { return figures_; }
    [[nodiscard]] qint64 graceMs() const { return graceMs_; }

private:
    struct MotorState
    {
        int input = 0;
        int motor = 0;
        bool reachable = false;
        bool programLast = false;
        qint64 reachableSince = 0;
        std::optional<Episode> open;
        // Where the open episode's grace started: unset while the motor cannot be reached.
        std::optional<qint64> clockFrom;
        bool judged = false; // the open episode was counted missing already
        bool runaway = false; // a stop was judged missing and the motor has not stopped since
    };

    void update(int m, qint64 now, std::optional<qint64> stopAt, bool byInput);
    [[nodiscard]] static bool against(const MotorState &s)
    {
        return s.motor != 0 && s.motor != s.input;
    }

    qint64 graceMs_;
    std::vector<MotorState> motors_;
    Figures figures_;
    std::function<void(const Episode &)> onMissing_;
};
