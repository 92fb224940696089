#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ItemWalker;

// The text of a configuration item as the findings show it: in double quotes.
[[nodiscard]] QString quoted(const QString &text);

// Reads the options that end a table line: bare flags (`invert`) and `name=value` items. Each
// table declares what it takes, then read() goes through the rest of the line once and names,
// in the table's problems, every item that is unknown or whose value is out of bounds. Every
// table that has options (JOG, WATCH, DRIVE) reads them through one of these, so that the same
// mistake is said the same way everywhere.
class OptionReader
{
public:
    explicit OptionReader(QStringList &problems);

    // A bare word that sets `target`.
    void flag(const QString &name, bool &target);
    // name=TEXT: `take` returns false for a text it refuses, and `failure` is said with %1 the
    // quoted text ("max %1 is not a number above 0").
    void custom(const QString &name, std::function<bool(const QString &)> take,
                const QString &failure);
    // name=NUMBER, finite, from `min` to `max` (`max` itself excluded when `belowMax`); `what`
    // ends the failure: "deadzone "2" is not <what>".
    void number(const QString &name, double &target, double min, double max, bool belowMax,
                const QString &what);
    // name=N, a whole number from `min` to `max`.
    void whole(const QString &name, int &target, int min, int max);
    // name=TEXT, any text but the empty one; `emptyText` is said for `name=`.
    void text(const QString &name, QString &target, const QString &emptyText);

    // Reads every item the walker has left.
    void read(ItemWalker &walk);
    // Whether the line gave the option (well or badly).
    [[nodiscard]] bool given(const QString &name) const { return given_.contains(name); }

    // A finite number, or none: "nan" and "inf" read as numbers but bound nothing.
    [[nodiscard]] static bool readNumber(const QString &text, double &number);

private:
    struct Option
    {
        QString name;
        bool isFlag = false;
        std::function<bool(const QString &)> take;
        QString failure;
    };
    [[nodiscard]] const Option *find(const QString &name, bool isFlag) const;

    QStringList &problems_;
    QList<Option> options_;
    QStringList given_;
};
