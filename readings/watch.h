#pragma once

#include <QString>

// One accepted WATCH line: a reading of a node shown in the window, taken from the node's events
// and from its replies to a query.
struct Watch
{
    // The longest text kept of a received value, and the longest shown of it.
    static constexpr qsizetype maxKeptLength = 256;
    static constexpr qsizetype maxShownLength = 40;
    // The shortest interval between two queries, in seconds.
    static constexpr double minEvery = 0.2;

    QString id;
    QString label;
    // As it appears as a sender, channel included when it has one.
    QString node;
    // The event that carries a new value, and the one that says whether the node moves.
    QString event = QStringLiteral("ChangedValue");
    QString busy = QStringLiteral("ChangedIsBusy");
    // The event whose 1 says that the node stands at a limit switch.
    QString limit = QStringLiteral("ChangedIsLimit");
    // The query sent at each log-in; empty: none.
    QString ask;
    // Seconds between two queries while logged in; 0: asked once per log-in.
    double every = 0.0;
    // Digits after the point for a numeric value; -1: the text as received.
    int decimals = -1;
    QString unit;

    // The value as the window shows it: `received` with the decimals when it is a number, else as
    // received (bounded), followed by the unit.
    [[nodiscard]] QString shownText(const QString &received) const;
};
