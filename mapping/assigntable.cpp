#include "assigntable.h"

#include "action.h"
#include "actiontable.h"
#include "app/configstore.h"
#include "app/itemwalker.h"
#include "app/optionreader.h"

#include <QLocale>

namespace {

// The type is a whole base-10 number in the 32-bit range; the threshold a number with a decimal
// point and no group separators, read the same in every locale. Either reads as 0 when it is not,
// which is named when the condition is complete (an incomplete one has its own problem).
void readNumbers(AssignTable::ConditionLine &line, const QString &typeText,
                 const QString &thresholdText)
{
    bool ok = false;
    const int type = typeText.toInt(&ok, 10);
    line.condition.type = ok ? type : 0;
    // Any other type never holds, so the assignment could never fire.
    if (line.complete && (!ok || type < -1 || type > 1))
        line.problems.append(QStringLiteral("type %1 is not -1, 0 or 1").arg(quoted(typeText)));
    const double threshold = thresholdText.toDouble(&ok);
    line.condition.threshold = ok ? threshold : 0.0;
    if (line.complete && !ok) {
        line.problems.append(
            QStringLiteral("threshold %1 is not a number").arg(quoted(thresholdText)));
    }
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
    : rows_(tr("Assigns"), {tr("Controller ID"), tr("Events"), tr("ActionIds"), tr("Actions")})
{
}

void AssignTable::load(const ConfigStore &store, const ActionTable &actions)
{
    if (!rows_.startLoading())
        return;
    // Both keys share one list, so the two kinds fire in the order they are written.
    for (qsizetype i = 0; i < store.entryCount(); ++i) {
        const QString key = store.entryKey(i).toUpper();
        if (key == QLatin1String("ASSIGN"))
            add(store.entryRest(i), actions, false);
        else if (key == QLatin1String("ASSIGN_ONCE"))
            add(store.entryRest(i), actions, true);
    }
}

AssignTable::Line AssignTable::parse(const QString &value, ItemWalker::Report report)
{
    Line line;
    ItemWalker walker(value, report);
    line.name = walker.next();
    line.controllerId = walker.next();

    // A condition is followed by a look-ahead item: a lone "+" announces another condition,
    // anything else is the first action id.
    QString lookAhead;
    do {
        ConditionLine &condition = line.conditions.emplace_back();
        condition.condition.buttonId = walker.next();
        const QString typeText = walker.next();
        const QString thresholdText = walker.next();
        lookAhead = walker.next();
        const QString &button = condition.condition.buttonId;
        // After a "+", fewer than three items are no condition at all (often an action id).
        if (line.conditions.size() > 1 && (button.isEmpty() || thresholdText.isEmpty())) {
            condition.problems.append(QStringLiteral("\"+\" without a condition"));
        } else if (button.isEmpty()) {
            condition.problems.append(QStringLiteral("no condition"));
        } else if (thresholdText.isEmpty()) {
            condition.problems.append(
                QStringLiteral("incomplete condition on button %1").arg(quoted(button)));
        } else {
            condition.complete = true;
        }
        readNumbers(condition, typeText, thresholdText);
    } while (lookAhead == QLatin1String("+"));

    if (lookAhead.isEmpty())
        line.problems.append(QStringLiteral("no action"));
    while (!lookAhead.isEmpty()) {
        line.actionIds.append(lookAhead);
        lookAhead = walker.next();
    }
    return line;
}

void AssignTable::add(const QString &value, const ActionTable &actions, bool once)
{
    const Line line = parse(value);
    Assign assign;
    assign.once = once;
    assign.name = line.name;
    assign.controllerId = line.controllerId;
    for (const ConditionLine &condition : line.conditions)
        assign.conditions.append(condition.condition);
    for (const QString &id : line.actionIds) {
        if (const Action *action = actions.find(id))
            assign.actions.append(action);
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
    const QStringList row {assign.controllerId, events.join(u' '), ids.join(u' '),
                           texts.join(u' ')};
    rows_.append(std::move(assign), row, [](Assign &entry, const QList<QLabel *> &labels) {
        entry.controllerLabel = labels.at(0);
        entry.eventsLabel = labels.at(1);
        entry.actionIdsLabel = labels.at(2);
        entry.actionsLabel = labels.at(3);
    });
}
