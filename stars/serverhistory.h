#pragma once

#include <QString>

// The history file of the hosts and ports typed into the server strip: lines "A: HOST" and
// "P: PORT", only ever appended to. A value is recorded when it differs from the last one of its
// kind in the file. A file that cannot be read counts as empty; one that cannot be written is
// skipped.
class ServerHistory
{
public:
    enum class Kind { Host, Port };

    explicit ServerHistory(const QString &fileName = QStringLiteral("SSVHistory.dat"))
        : fileName_(fileName)
    {
    }

    // The last host and port recorded; both left as they are when the file cannot be read.
    void read(QString &host, QString &port) const;
    void append(const QString &text) const;
    // Records a host or a port unless it is the last one of its kind recorded.
    void note(Kind kind, const QString &value) const;

private:
    const QString fileName_;
};
