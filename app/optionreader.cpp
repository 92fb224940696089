/*
 * Checks the options that end a table line and stores accepted values straight in the caller's
 * variables. Each declaration becomes an entry whose function parses, checks and stores one value;
 * the number, whole-number and text forms are built on custom(). read() matches items to these
 * entries, so declarations come first and the targets must outlive it.
 */
#include "optionreader.h"

#include "app/itemwalker.h"

#include <cmath>

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

OptionReader::OptionReader(QStringList &problems)
    : problems_(problems)
{
}

void OptionReader::flag(const QString &name, bool &target)
{
    options_.append(Option {name, true,
                            [&target](const QString &) {
                                target = true;
                                return true;
                            },
                            QString()});
}

void OptionReader::custom(const QString &name, std::function<bool(const QString &)> take,
                          const QString &failure)
{
    options_.append(Option {name, false, std::move(take), failure});
}

void OptionReader::number(const QString &name, double &target, double min, double max,
                          bool belowMax, const QString &what)
{
    custom(
        name,
        [&target, min, max, belowMax](const QString &text) {
            double value = 0.0;
            // NaN compares false with both bounds, so readNumber() has to refuse it first. With
            // min 0, max 1 and belowMax, 0.99 is stored and 1 is refused, leaving the target
            // unchanged.
            if (!readNumber(text, value) || value < min || value > max
                || (belowMax && value >= max))
                return false;
            target = value;
            return true;
        },
        name + QStringLiteral(" %1 is not ") + what);
}

void OptionReader::whole(const QString &name, int &target, int min, int max)
{
    // The failure text is built in one arg() call that replaces %1 with itself, so that read() can
    // still put the quoted value there.
    custom(
        name,
        [&target, min, max](const QString &text) {
            bool ok = false;
            const int value = text.toInt(&ok, 10);
            if (!ok || value < min || value > max)
                return false;
            target = value;
            return true;
        },
        name
            + QStringLiteral(" %1 is not a whole number from %2 to %3")
                  .arg(QStringLiteral("%1"), QString::number(min), QString::number(max)));
}

void OptionReader::text(const QString &name, QString &target, const QString &emptyText)
{
    custom(
        name,
        [&target](const QString &text) {
            // The target is set before the check, so a refused `name=` leaves it empty.
            target = text;
            return !text.isEmpty();
        },
        emptyText);
}

void OptionReader::read(ItemWalker &walk)
{
    while (!walk.atEnd()) {
        const QString item = walk.nextOption();
        // Blanks at the end of the line give an empty item, which is no option.
        if (item.isEmpty())
            continue;
        // Only the first equals sign splits: `a=b=c` is name `a` with value `b=c`.
        const qsizetype equals = item.indexOf(u'=');
        const QString name = equals < 0 ? item : item.left(equals);
        // The form must fit the declaration: a flag written `invert=1`, or a value option without
        // `=`, is reported as unknown.
        const Option *option = find(name, equals < 0);
        if (!option) {
            problems_.append(QStringLiteral("unknown option %1").arg(quoted(item)));
            continue;
        }
        // Recorded before the value is judged, so given() also holds for a refused one.
        given_.append(name);
        const QString value = equals < 0 ? QString() : item.mid(equals + 1);
        // The failure text is complete when it holds no %1 (a text that names no value).
        if (!option->take(value))
            problems_.append(option->failure.contains(QLatin1String("%1"))
                                 ? option->failure.arg(quoted(value))
                                 : option->failure);
    }
}

const OptionReader::Option *OptionReader::find(const QString &name, bool isFlag) const
{
    for (const Option &option : options_) {
        if (option.name == name && option.isFlag == isFlag)
            return &option;
    }
    return nullptr;
}

bool OptionReader::readNumber(const QString &text, double &number)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    number = value;
    return true;
}
