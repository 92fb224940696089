/*
 * Tells a list of parts, in order, about a log-in and later about its end. linkLoggedIn marks each
 * part it reaches, and linkEnded uses and clears those marks to find whom to tell.
 */
#include "session.h"

Session::Session(LinkState linkState, QObject *parent)
    : QObject(parent)
    , linkState_(std::move(linkState))
{
}

void Session::addPart(std::function<void()> loggedIn, std::function<void()> loggedOut)
{
    parts_.push_back(Part {std::move(loggedIn), std::move(loggedOut), false});
}

void Session::linkLoggedIn()
{
    if (loggedIn_)
        return;
    loggedIn_ = true;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        // An earlier part's lines may have ended the connection: the parts after it were never
        // logged in.
        if (!loggedIn_ || !linkState_())
            return;
        // Marked before the call: the callback may itself end the connection, and linkEnded must
        // then tell this part too.
        parts_[i].told = true;
        parts_[i].loggedIn();
    }
    if (loggedIn_ && linkState_())
        emit loggedIn();
}

void Session::linkEnded()
{
    const bool wasLoggedIn = std::exchange(loggedIn_, false);
    bool anyTold = false;
    for (Part &part : parts_) {
        if (!std::exchange(part.told, false))
            continue;
        anyTold = true;
        part.loggedOut();
    }
    if (wasLoggedIn && anyTold)
        emit loggedOut();
}
