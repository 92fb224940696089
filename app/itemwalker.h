#pragma once

#include <QString>
#include <QStringView>

// Walks the items of one line (bare words or double-quoted texts) by index, the way repeated
// takeItem calls take them off the front, but without copying the rest of the line per item: a
// line of many items costs time linear in its length. The line must outlive the walker.
class ItemWalker
{
public:
    // Warn reports malformed quoting on the debug output (configuration lines); Quiet reports
    // nothing (what a peer sends must not write to the debug output).
    enum Report { Warn, Quiet };

    explicit ItemWalker(QStringView line, Report report = Warn);
    // The walker keeps a view of the line: a temporary string would be gone before the first
    // item is taken.
    explicit ItemWalker(QString &&line, Report report = Warn) = delete;

    // True when nothing is left, that is when takeItem would have returned an empty rest.
    [[nodiscard]] bool atEnd() const;
    // Takes the next item; an empty item once the line is used up or when only blanks are left.
    QString next();
    // Like next(), for an option item: `name="text with blanks"` is one item, taken as
    // `name=text with blanks`.
    QString nextOption();
    // What follows the items taken so far.
    [[nodiscard]] QStringView rest() const;
    // Whether an item taken so far opened a quote that the line never closed, or was a bare item
    // ending in a quote: the two cases that Warn reports, known in either mode.
    [[nodiscard]] bool unterminatedQuote() const { return unterminatedQuote_; }
    [[nodiscard]] bool quoteEndsBareItem() const { return quoteEndsBareItem_; }

private:
    QStringView line_;
    qsizetype pos_ = 0;
    Report report_ = Warn;
    // A line of many items that end in a quote draws the warning once, not once per item, so
    // that the report does not print the rest of a long line again and again.
    bool reportedQuoteEnd_ = false;
    bool unterminatedQuote_ = false;
    bool quoteEndsBareItem_ = false;
};
