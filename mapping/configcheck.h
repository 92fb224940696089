#pragma once

#include <QStringList>

class ConfigStore;

// Reads the configuration the way the tables do and names every mistake that would otherwise go
// unnoticed (a key nothing reads, an id nothing defines, a number that is none, broken quoting, a
// skipped INCLUDE), each as "FILE:LINE: message", in reading order. It only reports: the tables
// are built from the same lines as before. It needs no widgets, so it also runs without a display.
class ConfigCheck
{
public:
    explicit ConfigCheck(const ConfigStore &store);

    [[nodiscard]] const QStringList &findings() const { return findings_; }
    // The keys the program reads, written the way the README writes them; every other key of a
    // file is reported. A key the program starts to read belongs here too.
    [[nodiscard]] static const QStringList &knownKeys();

private:
    QStringList findings_;
};
