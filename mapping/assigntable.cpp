#include "assigntable.h"

#include "action.h"
#include "actiontable.h"
#include "app/configstore.h"
#include "app/itemwalker.h"

#include <QLabel>
#include <QLocale>

namespace {

// A whole base-10 number in the 32-bit range, else 0.
int parseType(const QString &text)
{
    bool ok = false;
    const int type = text.toInt(&ok, 10);
    return ok ? type : 0;
}

// A number with a decimal point and no group separators, read the same in every locale, else 0.
double parseThreshold(const QString &text)
{
    bool ok = false;
    const double threshold = text.toDouble(&ok);
    return ok ? threshold : 0.0;
}

QString eventText(const Condition &condition)
{
    return QStringLiteral("[%1 %2 %3]")
        .arg(condition.buttonId, QString::number(condition.type),
             QString::number(condition.threshold, 'g', QLocale::FloatingPointShortest));
}

QString actionText(const Action &action)
{
    return QStringLiteral("[%1 (%2 %3)]").arg(action.name, action.command, action.parameter);
}

} // namespace

AssignTable::AssignTable()
    : window_(tr("Assigns"), {tr("Controller ID"), tr("Events"), tr("ActionIds"), tr("Actions")})
{
}

void AssignTable::load(const ConfigStore &store, const ActionTable &actions)
{
    if (loaded_)
        return;
    loaded_ = true;
    // Both keys share one list, so the two kinds fire in the order they are written.
    for (qsizetype i = 0; i < store.entryCount(); ++i) {
        const QString key = store.entryKey(i).toUpper();
        if (key == QLatin1String("ASSIGN"))
            add(store.entryRest(i), actions, false);
        else if (key == QLatin1String("ASSIGN_ONCE"))
            add(store.entryRest(i), actions, true);
    }
}

void AssignTable::add(const QString &value, const ActionTable &actions, bool once)
{
    Assign assign;
    assign.once = once;
    ItemWalker walker(value);
    assign.name = walker.next();
    assign.controllerId = walker.next();

    // A condition is followed by a look-ahead item: a lone "+" announces another condition,
    // anything else is the first action id.
    QString lookAhead;
    do {
        Condition condition;
        condition.buttonId = walker.next();
        const QString typeText = walker.next();
        const QString thresholdText = walker.next();
        lookAhead = walker.next();
        condition.type = parseType(typeText);
        condition.threshold = parseThreshold(thresholdText);
        assign.conditions.append(condition);
    } while (lookAhead == QLatin1String("+"));

    while (!lookAhead.isEmpty()) {
        if (const Action *action = actions.find(lookAhead))
            assign.actions.append(action);
        lookAhead = walker.next();
    }

    QStringList events;
    for (const Condition &condition : std::as_const(assign.conditions))
        events.append(eventText(condition));
    QStringList ids;
    QStringList texts;
    for (const Action *action : std::as_const(assign.actions)) {
        ids.append(action->id);
        texts.append(actionText(*action));
    }
    const QList<QLabel *> labels = window_.appendRow(
        {assign.controllerId, events.join(u' '), ids.join(u' '), texts.join(u' ')});
    assign.controllerLabel = labels.at(0);
    assign.eventsLabel = labels.at(1);
    assign.actionIdsLabel = labels.at(2);
    assign.actionsLabel = labels.at(3);
    entries_.push_back(std::move(assign));
}
