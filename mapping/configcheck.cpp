#include "configcheck.h"

#include "app/configstore.h"
#include "app/itemwalker.h"
#include "app/optionreader.h"
#include "app/settings.h"
#include "feedback/padfeedback.h"
#include "feedback/powerwatch.h"
#include "input/gamepadnames.h"
#include "input/pollinterval.h"
#include "lock/remotelock.h"
#include "mapping/actionsettable.h"
#include "mapping/actiontable.h"
#include "mapping/assigntable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "mapping/internalcommand.h"
#include "motion/drivetable.h"
#include "motion/jogtable.h"
#include "readings/watchtable.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Edit distance with adjacent transpositions counted as one edit ("ACTOIN" is one from "ACTION").
int editDistance(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    for (qsizetype j = 0; j <= m; ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            int best = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                best = std::min(best, before[j - 2] + 1);
            current[j] = best;
        }
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

// The candidate closest to `word`, when it is close enough to be what was meant; else empty.
// Each comparison spends one unit of `budget`, so that a file naming thousands of missing ids
// among thousands of defined ones is still checked at once (the later ones get no suggestion).
QString nearest(const QString &word, const QStringList &candidates, bool ignoreCase, qint64 &budget)
{
    // Longer texts are names the user did not mistype by a letter or two.
    constexpr qsizetype longest = 64;
    if (word.isEmpty() || word.size() > longest)
        return QString();
    const QString w = ignoreCase ? word.toUpper() : word;
    QString best;
    int bestDistance = 3;
    for (const QString &candidate : candidates) {
        if (candidate.isEmpty() || std::abs(candidate.size() - w.size()) >= bestDistance
            || candidate.size() > longest)
            continue;
        if (--budget < 0)
            return QString();
        const int d = editDistance(w, ignoreCase ? candidate.toUpper() : candidate);
        if (d < bestDistance && 2 * d < std::max(w.size(), candidate.size())) {
            bestDistance = d;
            best = candidate;
            // Nothing missing is nearer than one edit.
            if (d <= 1)
                break;
        }
    }
    return best;
}

QString location(const ConfigStore::Origin &origin)
{
    if (origin.file.isEmpty())
        return QString();
    // The position among the arguments is not said: the application has taken its own out.
    if (origin.file == ConfigStore::commandLine())
        return origin.file + QStringLiteral(": ");
    if (origin.line <= 0)
        return origin.file + QStringLiteral(": ");
    // In one go: a file name holding "%1" is printed as it is.
    return QStringLiteral("%1:%2: ").arg(origin.file, QString::number(origin.line));
}

class Checker;

// Where a key means something.
enum class Use {
    // A file line or an option, its key in any case.
    Anywhere,
    // A file line or an option, its key exactly so written (the language options).
    ExactCase,
    // An option exactly so written: the program's own requests (-check, --help, ...).
    CommandLine,
};

// One key the program reads: its name, how the check reads its lines, and where it may stand.
// Checker::readers() holds one of these per key, and is the only list of known keys.
struct KeyReader
{
    // As the README writes it.
    const char *key = nullptr;
    // Reads each line of the key, in reading order.
    void (Checker::*eachLine)(qsizetype entry) = nullptr;
    // A key of which only the last line counts: what is wrong with the value that line gives
    // (ConfigStore::value), or nothing.
    QString (*lastValue)(const QString &key, const QString &value) = nullptr;
    Use use = Use::Anywhere;
};

QString portProblem(const QString &, const QString &value)
{
    return Settings::port(value).problem;
}

QString reconnectProblem(const QString &, const QString &value)
{
    return Settings::reconnect(value).problem;
}

QString languageProblem(const QString &, const QString &value)
{
    return Settings::language(value).problem;
}

QString padFeedbackProblem(const QString &, const QString &value)
{
    if (PadFeedback::switchOf(value))
        return QString();
    return QStringLiteral("PAD_FEEDBACK %1 is neither on nor off; the controllers stay silent")
        .arg(quoted(value));
}

QString padPowerProblem(const QString &, const QString &value)
{
    if (PowerWatch::switchOf(value))
        return QString();
    return QStringLiteral("PAD_POWER %1 is neither on nor off; the controllers' power is not "
                          "shown")
        .arg(quoted(value));
}

QString pollIntervalProblem(const QString &, const QString &value)
{
    if (PollInterval::parse(value))
        return QString();
    return QStringLiteral("Poll_Interval %1 is not a whole number of milliseconds from 1 to 10; "
                          "the pump polls every 10 ms")
        .arg(quoted(value));
}

// What the application takes off the command line before a normal start reads it (Qt's own
// options, and on X11 those of the X11 plugin); -check builds no window system, so there they
// reach the store.
bool isWindowSystemOption(const QString &key)
{
    static const QSet<QString> names {
        QStringLiteral("-platform"),
        QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"),
        QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"),
        QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),
        QStringLiteral("-reverse"),
        QStringLiteral("-session"),
        QStringLiteral("-testability"),
        QStringLiteral("-display"),
        QStringLiteral("-geometry"),
        QStringLiteral("-title"),
        QStringLiteral("-name"),
        QStringLiteral("-visual"),
        QStringLiteral("-ncols"),
        QStringLiteral("-cmap"),
        QStringLiteral("-icon"),
        QStringLiteral("-nograb"),
        QStringLiteral("-dograb"),
        QStringLiteral("-style"),
        QStringLiteral("-stylesheet"),
        QStringLiteral("-widgetcount"),
        QStringLiteral("-qmljsdebugger"),
    };
    // Written "-style=fusion" or "--style" too.
    QString name = key.section(u'=', 0, 0);
    if (name.startsWith(QLatin1String("--")))
        name.remove(0, 1);
    return names.contains(name);
}

class Checker
{
public:
    explicit Checker(const ConfigStore &store)
        : store_(store)
    {
    }

    QStringList run();

    // One line per key the program reads. A key that a table or a setting starts to read gets
    // its line here: a reader of its own lines (a member below), or, for a key whose last line
    // alone counts, a function that names what is wrong with its value. A table whose ids other
    // lines name also takes them in collectIds(), before any line is read.
    [[nodiscard]] static const std::vector<KeyReader> &readers();
    [[nodiscard]] static const KeyReader *readerOf(const QString &key, bool onCommandLine);

private:
    struct Finding
    {
        qsizetype order = 0;
        QString text;
    };

    void report(qsizetype entry, const QString &message)
    {
        findings_.push_back({2 * entry + 1, location(store_.entryOrigin(entry)) + message});
    }
    void reportMissing(qsizetype entry, const QString &kind, const QString &id, const FirstIds &ids)
    {
        QString message = QStringLiteral("%1 %2 does not exist").arg(kind, quoted(id));
        const QString guess = nearest(id, ids.list(), false, suggestionBudget_);
        if (!guess.isEmpty())
            message += QStringLiteral(" (did you mean %1?)").arg(quoted(guess));
        report(entry, message);
    }
    void reportUnknown(qsizetype entry, const QString &kind, const QStringList &known);

    void collectIds();
    void checkQuoting(qsizetype entry);
    void checkAction(qsizetype entry);
    void checkSet(qsizetype entry);
    void noteDefaultSet(qsizetype entry) { lastDefaultSet_ = entry; }
    void checkButton(qsizetype entry);
    void checkAssign(qsizetype entry);
    void checkJog(qsizetype entry);
    void checkDrive(qsizetype entry);
    // The SDL element name of a BUTTON id, as the tables look it up.
    [[nodiscard]] std::optional<QString> elementOf(const QString &id) const;
    void checkDeadzone(qsizetype entry);
    void checkWatch(qsizetype entry);
    void checkRemoteLock(qsizetype entry);

    const ConfigStore &store_;
    std::vector<Finding> findings_;
    // The line that says which set is active at start, and the first SET line.
    qsizetype lastDefaultSet_ = -1;
    qsizetype firstSet_ = -1;
    // The element name of each accepted BUTTON line that names one SDL knows, with the id of the
    // first line naming it: the one every controller's element takes.
    QHash<QString, QString> elementOwners_;
    FirstIds actions_ {ActionTable::duplicate};
    // Set names may repeat: only what there is counts.
    FirstIds sets_;
    FirstIds buttons_ {ButtonCatalogue::duplicate};
    FirstIds controllers_ {ControllerCatalogue::duplicate};
    FirstIds jogs_ {ActionTable::duplicate};
    FirstIds drives_ {ActionTable::duplicate};
    // The ids of the WATCH lines read so far that the table takes.
    FirstIds watches_ {WatchTable::duplicate};
    FirstIds lockNodes_ {{"REMOTE_LOCK node", "is named already"}};
    // The SDL name each BUTTON id stands for (the first line with the id).
    QHash<QString, QString> buttonElements_;
    // Entries whose table drops them as duplicates: reported once, checked no further.
    QSet<qsizetype> dropped_;
    QStringList elementNames_ = gamepadElementNames();
    QStringList axisNames_ = gamepadAxisNames();
    qint64 suggestionBudget_ = 200000;
};

const std::vector<KeyReader> &Checker::readers()
{
    static const std::vector<KeyReader> table {
        {"lang", nullptr, &languageProblem},
        {"INCLUDE"},
        {"Name_On_STARS", nullptr, &Settings::textProblem},
        {"Key_File_Name", nullptr, &Settings::textProblem},
        {"STARS_Server", nullptr, &Settings::textProblem},
        {"STARS_Port", nullptr, &portProblem},
        {"STARS_Reconnect", nullptr, &reconnectProblem},
        {"Poll_Interval", nullptr, &pollIntervalProblem},
        {"PAD_FEEDBACK", nullptr, &padFeedbackProblem},
        {"PAD_POWER", nullptr, &padPowerProblem},
        {"LOG_FILE", nullptr, &Settings::textProblem},
        {"ACTION", &Checker::checkAction},
        {"SET", &Checker::checkSet},
        {"DEFAULT_SET", &Checker::noteDefaultSet},
        {"BUTTON", &Checker::checkButton},
        // Its ids are all there is to check (collectIds).
        {"CONTROLLER"},
        {"ASSIGN", &Checker::checkAssign},
        {"JOG", &Checker::checkJog},
        {"DRIVE", &Checker::checkDrive},
        {"ASSIGN_ONCE", &Checker::checkAssign},
        {"AXIS_DEADZONE", &Checker::checkDeadzone},
        {"WATCH", &Checker::checkWatch},
        {"REMOTE_LOCK", &Checker::checkRemoteLock},
        {"-c"},
        {"-config"},
        {"-e", nullptr, nullptr, Use::ExactCase},
        {"-j", nullptr, nullptr, Use::ExactCase},
        {"-check", nullptr, nullptr, Use::CommandLine},
        {"-h", nullptr, nullptr, Use::CommandLine},
        {"--help", nullptr, nullptr, Use::CommandLine},
        {"--version", nullptr, nullptr, Use::CommandLine},
    };
    return table;
}

const KeyReader *Checker::readerOf(const QString &key, bool onCommandLine)
{
    // Keys in any case are compared as the store compares them: in upper case.
    static const QHash<QString, const KeyReader *> anyCase = [] {
        QHash<QString, const KeyReader *> byKey;
        for (const KeyReader &reader : readers()) {
            if (reader.use == Use::Anywhere)
                byKey.insert(QString::fromLatin1(reader.key).toUpper(), &reader);
        }
        return byKey;
    }();
    if (const KeyReader *reader = anyCase.value(key.toUpper()))
        return reader;
    for (const KeyReader &reader : readers()) {
        if ((reader.use == Use::ExactCase || (onCommandLine && reader.use == Use::CommandLine))
            && key == QLatin1String(reader.key)) {
            return &reader;
        }
    }
    return nullptr;
}

QStringList Checker::run()
{
    collectIds();
    const std::vector<KeyReader> &keys = readers();
    // For each key whose last line alone counts, that line.
    std::vector<qsizetype> lastLines(keys.size(), -1);
    const qsizetype count = store_.entryCount();
    for (qsizetype i = 0; i < count; ++i) {
        const QString &key = store_.entryKey(i);
        if (store_.entryOrigin(i).file == ConfigStore::commandLine()) {
            if (!readerOf(key, true) && !isWindowSystemOption(key))
                reportUnknown(i, QStringLiteral("option"), ConfigCheck::knownOptions());
            continue;
        }
        const KeyReader *reader = readerOf(key, false);
        if (!reader)
            reportUnknown(i, QStringLiteral("key"), ConfigCheck::knownKeys());
        checkQuoting(i);
        if (!reader || dropped_.contains(i))
            continue;
        if (reader->eachLine)
            (this->*reader->eachLine)(i);
        if (reader->lastValue)
            lastLines[size_t(reader - keys.data())] = i;
    }

    for (size_t k = 0; k < keys.size(); ++k) {
        if (lastLines[k] < 0)
            continue;
        const QString key = QString::fromLatin1(keys[k].key);
        const QString problem = keys[k].lastValue(key, store_.value(key));
        if (!problem.isEmpty())
            report(lastLines[k], problem);
    }

    // Only the last DEFAULT_SET line counts.
    if (lastDefaultSet_ >= 0) {
        const QString name = store_.value(QStringLiteral("DEFAULT_SET"));
        if (!sets_.contains(name))
            reportMissing(lastDefaultSet_, QStringLiteral("set"), name, sets_);
    } else if (firstSet_ >= 0) {
        // Selecting no set switches every set off: nothing that belongs to one ever fires.
        report(firstSet_,
               QStringLiteral("no DEFAULT_SET: every set starts off, and so does every action "
                              "in a set"));
    }

    for (const ConfigStore::Problem &problem : store_.problems())
        findings_.push_back({2 * problem.position, location(problem.origin) + problem.message});

    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding &a, const Finding &b) { return a.order < b.order; });
    QStringList texts;
    texts.reserve(qsizetype(findings_.size()));
    for (const Finding &finding : findings_)
        texts.append(finding.text);
    return texts;
}

// The tables are read in the order actions, sets, buttons, controllers, but every one of them is
// complete before anything refers to it, so a line may name an id defined further down.
void Checker::collectIds()
{
    const qsizetype count = store_.entryCount();
    for (qsizetype i = 0; i < count; ++i) {
        const QString upper = store_.entryKey(i).toUpper();
        const QString &rest = store_.entryRest(i);
        if (upper == QLatin1String("SET")) {
            sets_.claim(ActionSetTable::parse(rest, ItemWalker::Quiet).name);
            if (firstSet_ < 0)
                firstSet_ = i;
            continue;
        }
        QString id;
        QString element;
        FirstIds *ids = nullptr;
        if (upper == QLatin1String("ACTION")) {
            id = ActionTable::parse(rest, ItemWalker::Quiet).id;
            ids = &actions_;
        } else if (upper == QLatin1String("BUTTON")) {
            const ButtonEntry button = ButtonCatalogue::parse(rest, ItemWalker::Quiet);
            id = button.id;
            element = button.elementName;
            ids = &buttons_;
        } else if (upper == QLatin1String("CONTROLLER")) {
            id = ControllerCatalogue::parse(rest, ItemWalker::Quiet).id;
            ids = &controllers_;
        } else {
            continue;
        }
        if (!ids->claim(id)) {
            dropped_.insert(i);
            report(i, ids->duplicateText(id));
        } else if (ids == &buttons_) {
            buttonElements_.insert(id, element);
        }
    }
    // Jog and drive ids are action ids: every ACTION line is read first, whatever the file order,
    // then the JOG lines, then the DRIVE lines, as the program loads them.
    for (FirstIds *own : {&jogs_, &drives_}) {
        const QLatin1String key(own == &jogs_ ? "JOG" : "DRIVE");
        for (qsizetype i = 0; i < count; ++i) {
            if (store_.entryKey(i).toUpper() != key)
                continue;
            const QString id = ItemWalker(store_.entryRest(i), ItemWalker::Quiet).next();
            if (actions_.contains(id) || (own != &jogs_ && jogs_.contains(id)) || !own->claim(id)) {
                dropped_.insert(i);
                report(i, own->duplicateText(id));
            }
        }
    }
}

void Checker::reportUnknown(qsizetype entry, const QString &kind, const QStringList &known)
{
    const QString key = store_.entryKey(entry);
    QString message = QStringLiteral("unknown %1 %2").arg(kind, quoted(key));
    const QString guess = nearest(key, known, true, suggestionBudget_);
    if (!guess.isEmpty())
        message += QStringLiteral(" (did you mean %1?)").arg(quoted(guess));
    report(entry, message);
}

void Checker::checkQuoting(qsizetype entry)
{
    const QString key = store_.entryKey(entry);
    const QString rest = store_.entryRest(entry);
    ItemWalker walk(rest, ItemWalker::Quiet);
    while (!walk.atEnd())
        walk.next();
    const QString line = key + rest;
    if (walk.unterminatedQuote()) {
        report(entry,
               QStringLiteral("In a line [%1] item is started from quote but not ended by quote")
                   .arg(line));
    }
    if (walk.quoteEndsBareItem() || key.endsWith(u'"')) {
        report(entry,
               QStringLiteral("In a line [%1] item is started from not quote but ended by quote")
                   .arg(line));
    }
}

// An internal command names sets; any other command goes to the server as written.
void Checker::checkAction(qsizetype entry)
{
    const Action action = ActionTable::parse(store_.entryRest(entry), ItemWalker::Quiet);
    const QString &command = action.command;
    if (!isInternalCommand(command))
        return;
    const std::optional<InternalCommand> internal = internalCommandOf(command);
    if (!internal) {
        report(entry, QStringLiteral("unknown internal command %1").arg(quoted(command)));
        return;
    }
    if (*internal == InternalCommand::StopAll) {
        if (!action.parameter.trimmed().isEmpty()) {
            report(entry,
                   QStringLiteral("--StopAll takes no parameter; %1 is ignored")
                       .arg(quoted(action.parameter.trimmed())));
        }
        if (jogs_.list().isEmpty() && drives_.list().isEmpty())
            report(entry, QStringLiteral("--StopAll: there is no JOG line, it sends nothing"));
        return;
    }
    // The same walk as the internal command's when it fires.
    ItemWalker names(action.parameter, ItemWalker::Quiet);
    while (!names.atEnd()) {
        const QString name = names.next();
        if (!name.isEmpty() && !sets_.contains(name))
            reportMissing(entry, QStringLiteral("set"), name, sets_);
    }
}

void Checker::checkSet(qsizetype entry)
{
    const ActionSetTable::Line set
        = ActionSetTable::parse(store_.entryRest(entry), ItemWalker::Quiet);
    for (const QString &id : set.actionIds) {
        // Blanks at the end of the line give an empty item, which is no mistake.
        if (!id.isEmpty() && !actions_.contains(id) && !jogs_.contains(id) && !drives_.contains(id))
            reportMissing(entry, QStringLiteral("action"), id, actions_);
    }
}

void Checker::checkButton(qsizetype entry)
{
    const ButtonEntry button = ButtonCatalogue::parse(store_.entryRest(entry), ItemWalker::Quiet);
    const QString &element = button.elementName;
    if (elementNames_.contains(element)) {
        // Every controller's element takes the first line that names it.
        const auto owner = elementOwners_.constFind(element);
        if (owner == elementOwners_.cend()) {
            elementOwners_.insert(element, button.id);
        } else {
            report(entry,
                   QStringLiteral("element %1 already belongs to button %2: button %3 never "
                                  "fires")
                       .arg(quoted(element), quoted(*owner), quoted(button.id)));
        }
        return;
    }
    QString message
        = QStringLiteral("SDL knows no gamepad button or axis named %1").arg(quoted(element));
    const QString guess = nearest(element, elementNames_, false, suggestionBudget_);
    if (!guess.isEmpty())
        message += QStringLiteral(" (did you mean %1?)").arg(quoted(guess));
    report(entry, message);
}

// The line as the table reads it; what the table makes of a text that is not a condition or a
// number comes with it.
void Checker::checkAssign(qsizetype entry)
{
    const AssignTable::Line line = AssignTable::parse(store_.entryRest(entry), ItemWalker::Quiet);
    const QString &controller = line.controllerId;
    if (controller.isEmpty())
        report(entry, QStringLiteral("no controller"));
    else if (!controllers_.contains(controller))
        reportMissing(entry, QStringLiteral("controller"), controller, controllers_);

    for (const AssignTable::ConditionLine &condition : line.conditions) {
        const QString &button = condition.condition.buttonId;
        if (condition.complete && !buttons_.contains(button))
            reportMissing(entry, QStringLiteral("button"), button, buttons_);
        for (const QString &problem : condition.problems)
            report(entry, problem);
    }
    for (const QString &problem : line.problems)
        report(entry, problem);
    for (const QString &id : line.actionIds) {
        if (!actions_.contains(id))
            reportMissing(entry, QStringLiteral("action"), id, actions_);
    }
}

void Checker::checkJog(qsizetype entry)
{
    JogTable::Names names;
    names.hasController = [this](const QString &id) { return controllers_.contains(id); };
    names.elementOf = [this](const QString &id) { return elementOf(id); };
    const JogTable::Reading reading = JogTable::read(store_.entryRest(entry), names);
    for (const QString &problem : reading.problems + reading.warnings)
        report(entry, problem);
}

void Checker::checkDrive(qsizetype entry)
{
    DriveTable::Names names;
    names.hasController = [this](const QString &id) { return controllers_.contains(id); };
    names.elementOf = [this](const QString &id) { return elementOf(id); };
    names.hasAction = [this](const QString &id) { return actions_.contains(id); };
    const DriveTable::Reading reading = DriveTable::read(store_.entryRest(entry), names);
    for (const QString &problem : reading.problems + reading.warnings)
        report(entry, problem);
}

std::optional<QString> Checker::elementOf(const QString &id) const
{
    const auto found = buttonElements_.constFind(id);
    if (found == buttonElements_.cend())
        return std::nullopt;
    return *found;
}

// AXIS_DEADZONE names a BUTTON id, which must be an axis, and a value in [0, 1).
void Checker::checkDeadzone(qsizetype entry)
{
    const ButtonCatalogue::DeadzoneLine line
        = ButtonCatalogue::readDeadzone(store_.entryRest(entry), ItemWalker::Quiet);
    if (!buttons_.contains(line.id))
        reportMissing(entry, QStringLiteral("button"), line.id, buttons_);
    else if (!axisNames_.contains(buttonElements_.value(line.id)))
        report(entry,
               QStringLiteral("button %1 is no axis, so a dead zone does nothing")
                   .arg(quoted(line.id)));
    if (!line.problem.isEmpty())
        report(entry, line.problem);
}

// As the table reads them, in file order: an id is taken by the first line that is used.
void Checker::checkWatch(qsizetype entry)
{
    const WatchTable::Reading reading = WatchTable::read(store_.entryRest(entry));
    const QString &id = reading.watch.id;
    if (watches_.contains(id))
        report(entry, watches_.duplicateText(id));
    else if (reading.problems.isEmpty())
        watches_.claim(id);
    for (const QString &problem : reading.problems)
        report(entry, problem);
}

// REMOTE_LOCK names the nodes that may lock the panel, as they send (the channel is not compared).
void Checker::checkRemoteLock(qsizetype entry)
{
    const RemoteLock::Line line = RemoteLock::readLine(store_.entryRest(entry));
    for (const QString &problem : line.problems)
        report(entry, problem);
    for (const QString &node : line.nodes) {
        if (!lockNodes_.claim(node))
            report(entry, lockNodes_.duplicateText(node));
    }
}

} // namespace

ConfigCheck::ConfigCheck(const ConfigStore &store)
    : findings_(Checker(store).run())
{
}

const QStringList &ConfigCheck::knownKeys()
{
    static const QStringList keys = [] {
        QStringList names;
        for (const KeyReader &reader : Checker::readers()) {
            if (reader.use != Use::CommandLine)
                names.append(QString::fromLatin1(reader.key));
        }
        return names;
    }();
    return keys;
}

const QStringList &ConfigCheck::knownOptions()
{
    static const QStringList options = [] {
        QStringList names;
        for (const KeyReader &reader : Checker::readers()) {
            if (reader.key[0] == '-')
                names.append(QString::fromLatin1(reader.key));
        }
        return names;
    }();
    return options;
}

QString ConfigCheck::contents(const ConfigStore &store)
{
    // A clean configuration has one table entry for each line of these keys (a duplicate id
    // would be a finding), and a set for each name its SET lines give.
    static const struct
    {
        const char *key;
        const char *one;
        const char *many;
    } kinds[] = {{"ACTION", "action", "actions"},
                 {"SET", "set", "sets"},
                 {"CONTROLLER", "controller", "controllers"},
                 {"BUTTON", "button", "buttons"},
                 {"ASSIGN", "assignment", "assignments"},
                 {"JOG", "jog", "jogs"},
                 {"DRIVE", "drive", "drives"},
                 {"WATCH", "reading", "readings"}};
    QStringList parts;
    for (const auto &kind : kinds) {
        const QString key = QString::fromLatin1(kind.key);
        QSet<QString> names;
        qsizetype count = 0;
        for (qsizetype i = 0; i < store.entryCount(); ++i) {
            if (store.entryKey(i) != key)
                continue;
            ++count;
            names.insert(ItemWalker(store.entryRest(i), ItemWalker::Quiet).next());
        }
        if (key == QLatin1String("SET"))
            count = names.size();
        if (count > 0) {
            parts.append(QStringLiteral("%1 %2").arg(count).arg(
                QString::fromLatin1(count == 1 ? kind.one : kind.many)));
        }
    }
    return parts.isEmpty() ? QStringLiteral("nothing configured")
                           : parts.join(QStringLiteral(", "));
}
