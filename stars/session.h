#pragma once

#include <QObject>

#include <functional>
#include <vector>

// One log-in as the program's parts see it. The client panel says it is logged in before the
// log-in's own first lines have gone out, and one of those lines (a stop owed from before) may
// end the connection again: each part is told of the log-in in turn, in the order the parts
// were added, and only while the connection still holds, so that a part never hears "logged
// in" after "logged out". The parts that were told hear the end once.
//
// The main window adds, in this order: the motion engines (their owed stops go first), then
// the readings (the server's relay of the nodes' events, then the queries).
class Session : public QObject
{
    Q_OBJECT

public:
    // Whether the connection is logged in now.
    using LinkState = std::function<bool()>;

    explicit Session(LinkState linkState, QObject *parent = nullptr);

    // A part: what it does at a log-in and at the end of a session.
    void addPart(std::function<void()> loggedIn, std::function<void()> loggedOut);

    [[nodiscard]] bool isLoggedIn() const { return loggedIn_; }

public slots:
    // The connection says the log-in succeeded.
    void linkLoggedIn();
    // The connection says it ended.
    void linkEnded();

signals:
    // Every part was told of the log-in and the connection still holds.
    void loggedIn();
    // A session whose log-in reached at least one part has ended.
    void loggedOut();

private:
    struct Part
    {
        std::function<void()> loggedIn;
        std::function<void()> loggedOut;
        bool told = false;
    };

    LinkState linkState_;
    std::vector<Part> parts_;
    bool loggedIn_ = false;
};
