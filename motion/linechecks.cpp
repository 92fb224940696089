/*
 * Holds the tests that readers of motion lines run on ids and options. The id checks append to the
 * caller's list and return nothing, so a reader can run them in a row. Whether an id exists is
 * asked through callbacks, which keeps these functions independent of the tables.
 */
#include "linechecks.h"

#include "app/optionreader.h"
#include "input/gamepadnames.h"

namespace LineChecks {

bool isAxisName(const QString &element)
{
    // Built at the first call and searched by later ones.
    static const QStringList axes = gamepadAxisNames();
    return axes.contains(element);
}

void controller(const QString &id, const std::function<bool(const QString &)> &hasController,
                QStringList &problems)
{
    // An empty id is reported here and never reaches the callback.
    if (id.isEmpty())
        problems.append(QStringLiteral("no controller"));
    else if (!hasController(id))
        problems.append(QStringLiteral("controller %1 does not exist").arg(quoted(id)));
}

void holdButton(const QString &id, const ElementOf &elementOf, QStringList &problems)
{
    // The hold button is optional, so an empty id passes.
    if (id.isEmpty())
        return;
    const std::optional<QString> element = elementOf(id);
    if (!element)
        problems.append(QStringLiteral("button %1 does not exist").arg(quoted(id)));
    else if (isAxisName(*element))
        problems.append(QStringLiteral("hold %1 is the axis %2, not a button")
                            .arg(quoted(id), quoted(*element)));
}

void motionOptions(OptionReader &options, double &timeoutSeconds, QString &group)
{
    // Both bounds are allowed values: 3600 passes, 0.4 does not.
    options.number(QStringLiteral("timeout"), timeoutSeconds, minTimeoutSeconds, maxTimeoutSeconds,
                   false, QStringLiteral("a number of seconds from 0.5 to 3600"));
    options.text(QStringLiteral("group"), group, QStringLiteral("group= names no group"));
}

} // namespace LineChecks
