/*
 * Reads WATCH lines into Watch records. read() takes the first three items as id, label and node,
 * and hands the rest to readOptions(); both collect every problem instead of stopping at the
 * first, so one pass reports them all. load() runs read() on each line of the store and keeps only
 * the records without problems, in the order of the lines.
 */
#include "watchtable.h"

#include "app/configstore.h"
#include "app/itemwalker.h"

#include <QDebug>
#include <QSet>
#include <cmath>

namespace {

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// The longest interval between two queries: a day.
constexpr double maxEvery = 86400.0;
// The limits, like Watch::minEvery, are also spelled out in the messages of readOptions(): change
// both together.
constexpr int maxDecimals = 9;

// Names the client panel answers by itself whatever their kind: a reply or an event with such a
// name is taken as a request to this program and never reaches a watch.
bool answeredByThePanel(const QString &name)
{
    // The comparison is exact and case-sensitive, on names without the leading '@' or '_' that
    // AMsg::parse() strips. The list must match the commands that the Stars constructor registers.
    return name == QLatin1String("Hello") || name == QLatin1String("Help")
        || name == QLatin1String("IsBusy");
}

// An empty text leaves `name` as it was, but the problem recorded makes load() drop the whole
// line.
void readName(const QString &option, const QString &text, QString &name, QStringList &problems)
{
    if (text.isEmpty())
        problems.append(QStringLiteral("%1= gives no name").arg(option));
    else
        name = text;
}

// Reads the options after the node into `watch`, naming every one that is wrong.
void readOptions(ItemWalker &walk, Watch &watch, QStringList &problems)
{
    // Set even when the number is refused. The check for a missing query waits until after the
    // loop, so every= may stand before ask=.
    bool hasEvery = false;
    while (!walk.atEnd()) {
        const QString item = walk.next();
        // Blanks at the end of the line give an empty item, which is no option.
        if (item.isEmpty())
            continue;
        // The first '=' splits the item, so a value may hold more of them: "unit=a=b" gives the
        // unit "a=b". An item such as "=x" has an empty option name and ends up as unknown.
        const qsizetype equals = item.indexOf(u'=');
        const QString option = equals < 0 ? item : item.left(equals);
        const QString text = equals < 0 ? QString() : item.mid(equals + 1);
        if (equals < 0) {
            problems.append(QStringLiteral("unknown option %1").arg(quoted(item)));
        } else if (option == QLatin1String("event")) {
            readName(option, text, watch.event, problems);
        } else if (option == QLatin1String("busy")) {
            readName(option, text, watch.busy, problems);
        } else if (option == QLatin1String("ask")) {
            readName(option, text, watch.ask, problems);
        } else if (option == QLatin1String("unit")) {
            readName(option, text, watch.unit, problems);
        } else if (option == QLatin1String("every")) {
            hasEvery = true;
            bool ok = false;
            const double seconds = text.toDouble(&ok);
            // Both ends are allowed: 0.2 passes, 0.1 does not. 0 is refused too; a single query
            // per log-in is had by leaving every= out.
            if (ok && std::isfinite(seconds) && seconds >= Watch::minEvery && seconds <= maxEvery)
                watch.every = seconds;
            else
                problems.append(QStringLiteral("every %1 is not a number of seconds from 0.2 to "
                                               "86400")
                                    .arg(quoted(text)));
        } else if (option == QLatin1String("decimals")) {
            bool ok = false;
            // "2.5" and an empty text fail the conversion, so decimals keeps its -1 and the line
            // gets a problem.
            const int decimals = text.toInt(&ok, 10);
            if (ok && decimals >= 0 && decimals <= maxDecimals)
                watch.decimals = decimals;
            else
                problems.append(QStringLiteral("decimals %1 is not a whole number from 0 to 9")
                                    .arg(quoted(text)));
        } else {
            problems.append(QStringLiteral("unknown option %1").arg(quoted(item)));
        }
    }
    if (hasEvery && watch.ask.isEmpty())
        problems.append(QStringLiteral("every= without ask=: there is no query to repeat"));
}

} // namespace

WatchTable::Reading WatchTable::read(const QString &value)
{
    Reading reading;
    Watch &watch = reading.watch;
    QStringList &problems = reading.problems;
    ItemWalker walk(value, ItemWalker::Quiet);
    watch.id = walk.next();
    watch.label = walk.next();
    watch.node = walk.next();
    // Only the id and the node are required; an empty label is accepted.
    if (watch.id.isEmpty())
        problems.append(QStringLiteral("no id"));
    if (watch.node.isEmpty())
        problems.append(QStringLiteral("no node"));
    readOptions(walk, watch, problems);

    // Checked after the options are read, so the names are the final ones, defaults included. An
    // empty ask matches none of the reserved names.
    const std::pair<const char *, const QString *> names[]
        = {{"event", &watch.event}, {"busy", &watch.busy}, {"ask", &watch.ask}};
    for (const auto &[option, name] : names) {
        if (answeredByThePanel(*name)) {
            reading.warnings.append(
                QStringLiteral("warning: %1=%2 is a command Vexlor answers itself: the node's "
                               "%2 never reaches the reading")
                    .arg(QLatin1String(option), *name));
        }
    }
    return reading;
}

QString WatchTable::duplicateText(const QString &id)
{
    return QStringLiteral("an earlier WATCH line has the id %1").arg(quoted(id));
}

void WatchTable::load(const ConfigStore &store)
{
    if (loaded_)
        return;
    // Set before the reading, and never reset: the entries stay put for those who keep their
    // address or indices.
    loaded_ = true;
    QSet<QString> ids;
    for (const QString &value : store.values(QStringLiteral("WATCH"))) {
        Reading reading = read(value);
        const QString &id = reading.watch.id;
        // ids holds accepted lines only. When the first line with id "a" has a problem and is left
        // out, a second good line with id "a" is taken.
        if (ids.contains(id))
            reading.problems.prepend(duplicateText(id));
        if (!reading.problems.isEmpty()) {
            qDebug().noquote() << QStringLiteral("WATCH %1 left out: %2")
                                      .arg(quoted(id), reading.problems.join(QStringLiteral("; ")));
            continue;
        }
        // Must come before the move: `id` refers into reading.watch, whose strings are handed over
        // on the next line.
        ids.insert(id);
        entries_.push_back(std::move(reading.watch));
    }
}
