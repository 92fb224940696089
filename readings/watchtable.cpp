/*
 * Turns the text of WATCH lines into Watch records and gathers a message for each thing found
 * wrong. load() goes through the store's lines in order, hands each to read() and keeps the record
 * only when its problem list stays empty. read() rejects nothing itself and touches no table, so a
 * line can be checked without loading it.
 */
#include "watchtable.h"

#include "app/configstore.h"
#include "app/itemwalker.h"
#include "app/optionreader.h"
#include "readings/readingsdebug.h"

#include <cmath>

namespace {

// The longest interval between two queries: a day.
constexpr double maxEvery = 86400.0;
constexpr int maxDecimals = 9;

// Reads the options after the node into `watch`, naming every one that is wrong.
void readOptions(ItemWalker &walk, Watch &watch, QStringList &problems)
{
    OptionReader options(problems);
    for (const auto &[name, target] : {std::pair {QStringLiteral("event"), &watch.event},
                                       std::pair {QStringLiteral("busy"), &watch.busy},
                                       std::pair {QStringLiteral("limit"), &watch.limit},
                                       std::pair {QStringLiteral("ask"), &watch.ask},
                                       std::pair {QStringLiteral("unit"), &watch.unit}}) {
        options.text(name, *target, QStringLiteral("%1= gives no name").arg(name));
    }
    options.number(QStringLiteral("every"), watch.every, Watch::minEvery, maxEvery, false,
                   QStringLiteral("a number of seconds from 0.2 to 86400"));
    options.whole(QStringLiteral("decimals"), watch.decimals, 0, maxDecimals);
    options.read(walk);
    // This has to follow options.read(), which takes the options from the line. A line with
    // neither option passes; every=5 alone is a problem.
    if (options.given(QStringLiteral("every")) && watch.ask.isEmpty())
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
    if (watch.id.isEmpty())
        problems.append(QStringLiteral("no id"));
    if (watch.node.isEmpty())
        problems.append(QStringLiteral("no node"));
    readOptions(walk, watch, problems);

    return reading;
}

void WatchTable::load(const ConfigStore &store)
{
    // A second pass would start with no ids claimed and append every usable line again.
    if (loaded_)
        return;
    loaded_ = true;
    // Only a line in use holds its id.
    FirstIds ids(duplicate);
    for (const QString &value : store.values(QStringLiteral("WATCH"))) {
        Reading reading = read(value);
        const QString &id = reading.watch.id;
        if (ids.contains(id))
            reading.problems.prepend(ids.duplicateText(id));
        if (!reading.problems.isEmpty()) {
            qCDebug(lcReadings).noquote()
                << QStringLiteral("WATCH %1 left out: %2")
                       .arg(quoted(id), reading.problems.join(QStringLiteral("; ")));
            continue;
        }
        // Claimed only after the problem check: if the first line with id m1 has no node and the
        // second is complete, the second is kept. `id` refers into reading.watch, so the claim
        // must also come before the move.
        ids.claim(id);
        entries_.push_back(std::move(reading.watch));
    }
}
