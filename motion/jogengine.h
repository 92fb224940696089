#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

struct Jog;
class JogTable;
class Pad;
class Pads;

// Turns stick readings into the value and stop lines of the jogs: the dead zone and curve of
// each jog (Jog::valueText), its rate limit, its hold button, and a stop whenever a moving jog
// must halt (stick back in the dead zone, hold released, controller gone, set switched off, a new
// log-in after the connection ended, the program closing).
class JogEngine : public QObject
{
    Q_OBJECT

public:
    // Hands one command to a node; true when the line was written to the server.
    using Sender = std::function<bool(const QString &node, const QString &text)>;

    enum class State {
        Rest, // nothing sent since the last stop that went out
        Moving, // a value went out since the last stop
        StopOwed, // back at rest, but the stop did not go out: it goes first after the log-in
    };
    Q_ENUM(State)

    explicit JogEngine(QObject *parent = nullptr);

    // Follows the jogs of the table (loaded, never changing afterwards) and sends through
    // `sender`. Call once before any other call.
    void setup(JogTable &table, Sender sender);

    // A reading of `pad` changed: the element with the BUTTON id `elementId`.
    void padChanged(const Pad &pad, const QString &elementId);
    // A controller went away; `pads` holds those still connected.
    void padRemoved(const Pads &pads);
    // The action sets switched: jogs no longer in use stop.
    void usingChanged();
    // A log-in succeeded: a jog still moving, or owing its stop, from before sends its stop now.
    void loggedIn();
    // The program closes: every moving jog stops, and nothing is sent afterwards.
    void stopAll();

    [[nodiscard]] State state(qsizetype jog) const { return motions_.at(std::size_t(jog)).state; }

signals:
    void stateChanged(int jog, JogEngine::State state);

private:
    struct Motion
    {
        State state = State::Rest;
        // The value of the last value line written since the last stop; empty after a stop.
        QString lastValue;
        // The latest value that waits for the end of the rate interval.
        std::optional<QString> waiting;
        // The controller whose reading the jog follows.
        quint32 source = 0;
        // When the last line (a value or a stop) was handed over, on the engine's clock.
        qint64 lastLineNs = 0;
        bool anyLine = false;
        QTimer timer;
    };

    void setState(std::size_t i, State state);
    void follow(std::size_t i, const Pad &pad, bool holdPressed);
    // Sends at once when the rate allows, else keeps the value for the end of the interval.
    void offer(std::size_t i, const QString &value);
    void sendWaiting(std::size_t i);
    void sendValue(std::size_t i, const QString &value);
    // The stick is back at rest (or must be taken as at rest): a moving jog stops.
    void halt(std::size_t i);
    void sendStop(std::size_t i);
    void dropWaiting(std::size_t i);
    // Nanoseconds until the jog may send again; 0 or less when it may now.
    [[nodiscard]] qint64 nsUntilFree(std::size_t i) const;

    std::deque<Jog> *jogs_ = nullptr;
    std::deque<Motion> motions_;
    Sender sender_;
    QElapsedTimer clock_;
    bool closed_ = false;
};
