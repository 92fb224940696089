/*
 * Cuts a line into items by moving one index, pos_, forward; rest() and atEnd() read the same
 * index. nextOption() handles `name="text"` itself and leaves other items to next(). Malformed
 * quoting still yields an item, and a flag remembers it.
 */
#include "itemwalker.h"

#include "appdebug.h"

namespace {

// Only these six separate items; a no-break space or an ideographic space belongs to an item.
bool isItemSpace(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

} // namespace

ItemWalker::ItemWalker(QStringView line, Report report)
    : line_(line)
    , report_(report)
{
}

bool ItemWalker::atEnd() const
{
    return pos_ >= line_.size();
}

QStringView ItemWalker::rest() const
{
    return line_.mid(qMin(pos_, line_.size()));
}

QString ItemWalker::next()
{
    const qsizetype n = line_.size();
    qsizetype i = pos_;
    while (i < n && isItemSpace(line_.at(i)))
        ++i;
    if (i >= n) {
        // Trailing blanks are used up here, so atEnd() turns true.
        pos_ = n;
        return QString();
    }

    if (line_.at(i) == u'"') {
        const qsizetype j = line_.indexOf(u'"', i + 1);
        if (j >= 0) {
            // The closing quote ends the item even with no blank after it: `"a"b` gives `a`, then
            // `b`.
            pos_ = j + 1;
            return line_.mid(i + 1, j - i - 1).toString();
        }
        unterminatedQuote_ = true;
        if (report_ == Warn) {
            qCDebug(lcApp)
                << QStringLiteral(
                       "In a line [%1] item is started from quote but not ended by quote")
                       .arg(rest());
        }
        pos_ = n;
        return line_.mid(i + 1).toString();
    }

    // The character at i is neither blank nor a quote, so the item has at least one character and
    // k - 1 is valid.
    qsizetype k = i + 1;
    while (k < n && !isItemSpace(line_.at(k)))
        ++k;
    const bool quoteEnds = line_.at(k - 1) == u'"';
    quoteEndsBareItem_ = quoteEndsBareItem_ || quoteEnds;
    if (quoteEnds && report_ == Warn && !reportedQuoteEnd_) {
        reportedQuoteEnd_ = true;
        // pos_ has not moved yet, so rest() still includes the item complained about.
        qCDebug(lcApp) << QStringLiteral(
                              "In a line [%1] item is started from not quote but ended by quote")
                              .arg(rest());
    }
    pos_ = k;
    return line_.mid(i, k - i).toString();
}

QString ItemWalker::nextOption()
{
    const qsizetype n = line_.size();
    qsizetype i = pos_;
    while (i < n && isItemSpace(line_.at(i)))
        ++i;
    qsizetype k = i;
    while (k < n && !isItemSpace(line_.at(k)) && line_.at(k) != u'"')
        ++k;
    // Only a quote right after the first "=" opens a quoted value.
    const qsizetype equals = line_.indexOf(u'=', i);
    // In `a=b="x y"` the first "=" is at 1 and the quote at 4, so next() takes `a=b="x` as a bare
    // item.
    if (k >= n || line_.at(k) != u'"' || equals < 0 || equals + 1 != k)
        return next();
    const qsizetype close = line_.indexOf(u'"', k + 1);
    if (close < 0) {
        unterminatedQuote_ = true;
        pos_ = n;
        return line_.mid(i, k - i).toString() + line_.mid(k + 1).toString();
    }
    pos_ = close + 1;
    // For `name="a b"` k is 5 and close is 9: `name=` is joined with the three characters from 6.
    return line_.mid(i, k - i).toString() + line_.mid(k + 1, close - k - 1).toString();
}
