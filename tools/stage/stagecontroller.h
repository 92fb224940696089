#pragma once

#include "tools/stage/stagemotor.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <map>

// One motor controller of the simulated stage and the driver in front of it, as a STARS node
// shows them: the lines that reach the node go in, the lines it sends come out. No clock and no
// socket of its own; times are milliseconds on the caller's clock.
//
// The motors are channels of the node (`Stage1.X1`, `Stage1.X2`), or the node is the one motor
// itself (`Stage2X`, an empty channel name). A motor's replies come from its own name
// ("Stage1.X1>Vexlor @ScanCw Ok:"), and its events go to System ("Stage1.X1>System
// _ChangedIsBusy 1") for the server to relay to whoever asked with flgon.
//
// The driver reads its controller's status only when it polls (poll()); like the drivers this
// stands for, it may skip its polls while lines keep coming (Settings::quietMs), and then
// neither tells of moves nor of limit switches until the lines stop.
class StageController
{
public:
    struct Settings
    {
        StageMotor::Settings motor; // every motor starts with these
        // Motors that may move at once; 1: one busy flag for the whole controller.
        int maxMoving = 1;
        // The driver polls only after this long without a line; 0: it polls whatever comes.
        qint64 quietMs = 100;
        // The speeds of SpeedLow, SpeedMiddle and SpeedHigh, pulses a second.
        std::array<double, 3> stepSpeeds {200, 1000, 2000};
    };

    // `channels` empty or holding only "": the node is a single motor.
    StageController(const QByteArray &node, const QList<QByteArray> &channels);
    StageController(const QByteArray &node, const QList<QByteArray> &channels,
                    const Settings &settings);

    [[nodiscard]] const QByteArray &node() const { return node_; }
    // A whole line from the server, without its LF ("Vexlor>Stage1.X1 ScanCw"); the lines to send
    // back, without LFs.
    [[nodiscard]] QList<QByteArray> take(const QByteArray &line, qint64 now);
    // The driver's status poll at `now`: the events it sends, none while it is kept deaf.
    [[nodiscard]] QList<QByteArray> poll(qint64 now);

    // The motor on this channel ("" for a single-motor node), or null.
    [[nodiscard]] const StageMotor *motor(const QByteArray &channel) const;
    [[nodiscard]] QList<QByteArray> channels() const;

private:
    // The reply text to a command for the controller node itself.
    [[nodiscard]] QByteArray controllerCommand(const QByteArray &name, const QByteArray &params,
                                               qint64 now);
    [[nodiscard]] std::optional<double> stepSpeed(const QByteArray &name) const;
    // Whether motors other than `except` already fill the controller's moving places.
    [[nodiscard]] bool othersBusy(const StageMotor *except) const;
    [[nodiscard]] QByteArray fullName(const QByteArray &channel) const;
    void advance(qint64 now);

    QByteArray node_;
    Settings settings_;
    std::map<QByteArray, StageMotor> motors_;
    std::optional<qint64> lastLineAt_;
};
