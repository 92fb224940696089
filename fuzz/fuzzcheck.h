#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

// Ends the run with a report the fuzzer records as a crash.
inline void fuzzCheck(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// What reached the debug output since the target last set it to 0, once countDebugMessage is
// installed as the message handler: a target requires silence, or a number of warnings.
inline int debugMessages = 0;

inline void countDebugMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
    ++debugMessages;
}

// The item splitter as it was first written: every step copies the rest of the line. Quadratic,
// but plainly right, so the index-based walker is checked against it. `quoteEnded` and
// `notEnded` count the two kinds of malformed quoting it met.
inline QString referenceTakeItem(const QString &line, QString &item, int &quoteEnded, int &notEnded)
{
    const auto isSpace = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
    };
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isSpace(line.at(i)))
        ++i;
    if (i == n) {
        item.clear();
        return QString();
    }
    if (line.at(i) == u'"') {
        const qsizetype j = line.indexOf(u'"', i + 1);
        if (j >= 0) {
            item = line.mid(i + 1, j - i - 1);
            return line.mid(j + 1);
        }
        ++notEnded;
        item = line.mid(i + 1);
        return QString();
    }
    qsizetype k = i + 1;
    while (k < n && !isSpace(line.at(k)))
        ++k;
    item = line.mid(i, k - i);
    if (item.endsWith(u'"'))
        ++quoteEnded;
    return k < n ? line.mid(k) : QString();
}

// Every item the reference takes off `line` until nothing is left.
inline QStringList referenceItems(const QString &line, int &quoteEnded, int &notEnded)
{
    QStringList items;
    QString rest = line;
    while (!rest.isEmpty()) {
        QString item;
        rest = referenceTakeItem(rest, item, quoteEnded, notEnded);
        items.append(item);
    }
    return items;
}
