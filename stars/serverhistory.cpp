/*
 * Remembers a host and a port in a text file that is only appended to: read() lets later lines
 * override earlier ones, and note() adds a line only when the value differs from the one in force.
 */
#include "serverhistory.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

void ServerHistory::read(QString &host, QString &port) const
{
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Cleared only once the file is open; otherwise the caller's values stay.
    host.clear();
    port.clear();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList words = in.readLine().simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        const QString key = words.at(0).toUpper();
        if (key == QLatin1String("A:"))
            host = words.at(1);
        else if (key == QLatin1String("P:"))
            port = words.at(1);
    }
}

void ServerHistory::append(const QString &text) const
{
    QFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << text;
}

void ServerHistory::note(Kind kind, const QString &value) const
{
    QString host;
    QString port;
    read(host, port);
    // Without a file both values are empty, so the first non-empty one is appended.
    if (value != (kind == Kind::Host ? host : port))
        append(QStringLiteral("%1 %2\n").arg(kind == Kind::Host ? "A:" : "P:", value));
}
