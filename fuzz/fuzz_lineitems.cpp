// The item splitter and comment stripping, checked against the plain copying splitter.

#include "app/itemwalker.h"
#include "app/lineitems.h"
#include "fuzzcheck.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(countDebugMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    int quoteEnded = 0;
    int notEnded = 0;
    // A trailing blank counts: "a " gives "a" and then an empty item, because the rest is not yet
    // empty after the first.
    const QStringList expected = referenceItems(line, quoteEnded, notEnded);

    debugMessages = 0;
    ItemWalker quiet(line, ItemWalker::Quiet);
    QStringList walked;
    while (!quiet.atEnd())
        walked.append(quiet.next());
    fuzzCheck(walked == expected, "quiet walk differs from the reference");
    fuzzCheck(debugMessages == 0, "quiet walk wrote to the debug output");
    // Calling next() past the end is allowed: it gives an empty item and the walker stays at its
    // end.
    fuzzCheck(quiet.next().isEmpty() && quiet.atEnd() && quiet.rest().isEmpty(),
              "a used-up walker still gives something");

    // One warning per kind and line at most, and only where the reference met that kind.
    debugMessages = 0;
    ItemWalker loud(line);
    walked.clear();
    while (!loud.atEnd())
        walked.append(loud.next());
    fuzzCheck(walked == expected, "warning walk differs from the reference");
    // The reference counts every item with a stray closing quote, the walker warns once for them
    // all. An unclosed quote takes the rest of the line, so notEnded is at most 1. For a" b" "c
    // the counts are 2 and 1, and two warnings are due.
    fuzzCheck(debugMessages == (quoteEnded > 0 ? 1 : 0) + notEnded,
              "warning walk reports a wrong number of warnings");

    // takeItem keeps its interface: the first item, the rest as a string.
    int firstQuoteEnded = 0;
    int firstNotEnded = 0;
    QString referenceItem;
    const QString referenceRest
        = referenceTakeItem(line, referenceItem, firstQuoteEnded, firstNotEnded);
    debugMessages = 0;
    QString item;
    const QString rest = takeItem(line, item);
    fuzzCheck(item == referenceItem && rest == referenceRest,
              "takeItem differs from the reference");
    // A single item meets at most one of the two kinds, so the sum is 0 or 1.
    fuzzCheck(debugMessages == firstQuoteEnded + firstNotEnded, "takeItem warnings differ");

    // The input's size picks 0 to 6 items: 9 bytes ask for 2. Where the line has fewer, the
    // missing ones are expected as empty strings.
    const int count = int(size % 7);
    QStringList padded = expected.mid(0, count);
    while (padded.size() < count)
        padded.append(QString());
    fuzzCheck(takeItems(line, count) == padded, "takeItems differs from the reference");

    // A preset text tells a line without a comment, which leaves it as it is, from one whose
    // comment is empty, such as "a#".
    QString comment = QStringLiteral("\x01untouched");
    const QString content = stripComment(line, comment);
    fuzzCheck(line.startsWith(content), "stripped content is not the front of the line");
    if (comment != QStringLiteral("\x01untouched"))
        fuzzCheck(line == content + u'#' + comment, "content, marker and comment lose text");
    else
        fuzzCheck(content == line, "no comment found but the line was cut");
    // A line that holds only blanks and a comment counts as blank, since the content before the
    // marker is what is compared.
    fuzzCheck(isBlankLine(line) == content.simplified().isEmpty(), "isBlankLine disagrees");
    return 0;
}
