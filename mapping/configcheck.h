#pragma once

#include <QStringList>

class ConfigStore;

// Reads the configuration the way the tables and settings do and names every mistake that would
// otherwise go unnoticed (a key nothing reads, an option the program does not take, an id nothing
// defines, a number that is none, a setting out of its range or empty, broken quoting, a skipped
// INCLUDE), each as "FILE:LINE: message" ("command line: message" for an option), in reading
// order. It only reports: the tables
// are built from the same lines as before. It needs no widgets, so it also runs without a display.
class ConfigCheck
{
public:
    explicit ConfigCheck(const ConfigStore &store);

    [[nodiscard]] const QStringList &findings() const { return findings_; }
    // What a configuration holds, for the line that says a check found nothing: "24 actions,
    // 2 sets, 1 controller, ..." (the kinds it has none of left out).
    [[nodiscard]] static QString contents(const ConfigStore &store);
    // The keys the program reads in a file, written the way the README writes them; every other
    // key of a file is reported. They come from the one table of keys in configcheck.cpp, where
    // a key the program starts to read gets its line.
    [[nodiscard]] static const QStringList &knownKeys();
    // The options the program takes on the command line; every other one is reported, but for
    // those the window system takes.
    [[nodiscard]] static const QStringList &knownOptions();

private:
    QStringList findings_;
};
