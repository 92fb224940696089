/*
 * Collects options and configuration lines as one growing list of entries, with an index beside it
 * that holds the latest value of each upper-case key. parseArguments() and read() both store
 * through set(), so a later entry overrides an earlier one in value(), while values() and
 * origins() go through the whole list. read() hands its file to readFile(), which calls itself for
 * INCLUDE lines under the limits carried in one Reading. A refused INCLUDE becomes a problem, not
 * an entry.
 */
#include "configstore.h"

#include "appdebug.h"
#include "lineitems.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// An option's value may be a negative number: "-5", "-.5" or a dash before a non-ASCII digit.
bool looksLikeNegativeNumber(const QString &arg)
{
    // A lone "-" has no second character to look at and does not count as a number.
    if (arg.size() < 2)
        return false;
    const QChar c = arg.at(1);
    if (c.unicode() < 0x80)
        return (c >= u'0' && c <= u'9') || c == u'.';
    return c.isNumber();
}

} // namespace

ConfigStore &ConfigStore::global()
{
    static ConfigStore store;
    return store;
}

QString ConfigStore::commandLine()
{
    return QStringLiteral("command line");
}

void ConfigStore::parseArguments(int argc, const char *const *argv)
{
    QStringList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromUtf8(argv[i]));

    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!args.at(i).startsWith(u'-'))
            continue;
        QString value;
        if (i + 1 < args.size()) {
            const QString &next = args.at(i + 1);
            if (!next.startsWith(u'-') || looksLikeNegativeNumber(next))
                value = next;
        }
        // The rest runs up to the next word that starts with a dash: "-x a b -e" stores "-x" with
        // the value "a" and the rest "a b".
        qsizetype j = i + 1;
        while (j < args.size() && !args.at(j).startsWith(u'-'))
            ++j;
        set(args.at(i), value, args.mid(i + 1, j - i - 1).join(u' '), {commandLine(), int(i)});
    }
}

bool ConfigStore::read(const QString &fileName)
{
    // Stored before anything is opened, so fileName() names the file even when reading it fails.
    fileName_ = fileName;
    Reading reading;
    // Entries stored earlier, such as those of the command line, do not count towards this read's
    // limit.
    reading.firstEntry = entryKeys_.size();
    return readFile(fileName, reading, Origin());
}

bool ConfigStore::withinBounds(const QString &fileName, Reading &reading,
                               const Origin &includedFrom)
{
    if (reading.stopped)
        return false;
    // Checked only before a file is opened: a file already being read is stored to its end, even
    // if that passes maxIncludedEntries.
    if (reading.fileReads < maxFileReads
        && entryKeys_.size() - reading.firstEntry < maxIncludedEntries)
        return true;
    reading.stopped = true;
    qCDebug(lcApp).nospace() << "INCLUDE beyond " << maxFileReads << " files or "
                             << maxIncludedEntries
                             << " entries is skipped, and every INCLUDE after it : " << fileName;
    // One arg() call with all three texts fills the markers in a single pass, so a "%1" inside the
    // file name stays as it is.
    addProblem(
        includedFrom,
        QStringLiteral("INCLUDE beyond %1 files or %2 entries is skipped, and every "
                       "INCLUDE after it : \"%3\"")
            .arg(QString::number(maxFileReads), QString::number(maxIncludedEntries), fileName));
    return false;
}

// `reading.openFiles` holds the files being read, so that an INCLUDE naming one of them (directly
// or through other files) is refused instead of recursing, and so that nesting stops at a depth
// that any stack can hold. `includedFrom` is the INCLUDE line that names this file (no file for
// the file given to read()).
bool ConfigStore::readFile(const QString &fileName, Reading &reading, const Origin &includedFrom)
{
    if (!withinBounds(fileName, reading, includedFrom))
        return false;
    QStringList &openFiles = reading.openFiles;
    const QFileInfo info(fileName);
    // Links and different spellings of one file resolve to the same path, so a cycle is found
    // whatever name it goes by. The path is empty when the file does not exist.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty() && openFiles.contains(canonical)) {
        qCDebug(lcApp).nospace() << "INCLUDE of a file that is being read is skipped : "
                                 << fileName;
        addProblem(includedFrom,
                   QStringLiteral("INCLUDE of a file that is being read is skipped : \"%1\"")
                       .arg(fileName));
        return false;
    }
    // The outermost file is in the list too, so 64 files can be open at once and the 65th is
    // refused.
    if (openFiles.size() >= maxIncludeDepth) {
        qCDebug(lcApp).nospace() << "INCLUDE nested deeper than " << maxIncludeDepth
                                 << " files is skipped : " << fileName;
        addProblem(includedFrom,
                   QStringLiteral("INCLUDE nested deeper than %1 files is skipped : \"%2\"")
                       .arg(maxIncludeDepth)
                       .arg(fileName));
        return false;
    }

    // Only regular files: a device, a FIFO or a directory could block the start or never end.
    QFile file(fileName);
    if (fileName.isEmpty() || (info.exists() && !info.isFile())
        || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCDebug(lcApp).nospace() << "Can't open config file : " << fileName;
        addProblem(includedFrom, QStringLiteral("Can't open config file : \"%1\"").arg(fileName));
        return false;
    }
    // Counted after the opening succeeded, so names that cannot be opened use up nothing of
    // maxFileReads.
    ++reading.fileReads;
    // Must be matched by the removeLast() below, or a file included twice in a row would be taken
    // for a cycle. Nothing in between may return early.
    openFiles.append(canonical);

    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    int lineNumber = 0;
    while (in.readLineInto(&line)) {
        ++lineNumber;
        QString comment;
        const QString content = stripComment(line, comment);
        if (isBlankLine(content))
            continue;
        QString key;
        // The rest is everything after the key, the value only its first item: `Key "a b" c` has
        // the value `a b`, and its rest still holds both items.
        const QString rest = takeItem(content, key);
        QString value;
        takeItem(rest, value);
        // The included entries are stored at the place of the INCLUDE line, before this file's
        // next line, so later lines here override them. A refused file does not end the reading of
        // this one.
        if (key.toUpper() == QLatin1String("INCLUDE"))
            readFile(value, reading, {fileName, lineNumber});
        else
            set(key, value, rest, {fileName, lineNumber});
    }

    openFiles.removeLast();
    return true;
}

void ConfigStore::addProblem(const Origin &origin, const QString &message)
{
    // The file given to read() is reported by its reader; only INCLUDE lines are kept here.
    if (origin.file.isEmpty())
        return;
    problems_.append({origin, message, entryKeys_.size()});
}

void ConfigStore::set(const QString &key, const QString &value, const QString &rest)
{
    set(key, value, rest, Origin());
}

void ConfigStore::set(const QString &key, const QString &value, const QString &rest,
                      const Origin &origin)
{
    // Keys that differ only in case are kept apart here, which lets hasExactKey() tell "-j" from
    // "-J"; the index below merges them.
    if (!exactKeySet_.contains(key)) {
        exactKeySet_.insert(key);
        exactKeys_.append(key);
    }
    const QString upper = key.toUpper();
    const auto found = upperIndex_.constFind(upper);
    if (found != upperIndex_.cend()) {
        upperValues_[*found] = value;
    } else {
        // The size before the append is the new key's position, so this line has to come first.
        upperIndex_.insert(upper, upperKeys_.size());
        upperKeys_.append(upper);
        upperValues_.append(value);
    }
    // These five lists are the columns of one table: entry i stands at position i in each, so they
    // must grow together.
    entryKeys_.append(upper);
    entryRests_.append(rest);
    entryExactKeys_.append(key);
    entryFiles_.append(origin.file);
    entryLines_.append(origin.line);
}

QString ConfigStore::value(const QString &key, const QString &defaultValue) const
{
    // The default is for keys that were never stored; a key stored without a value gives its empty
    // text.
    const auto found = upperIndex_.constFind(key.toUpper());
    return found != upperIndex_.cend() ? upperValues_.at(*found) : defaultValue;
}

QStringList ConfigStore::values(const QString &key) const
{
    const QString upper = key.toUpper();
    QStringList result;
    // Returns the rests, not the values, so each repeated line of a key comes back whole and in
    // the order added.
    for (qsizetype i = 0; i < entryKeys_.size(); ++i) {
        if (entryKeys_.at(i) == upper)
            result.append(entryRests_.at(i));
    }
    return result;
}

bool ConfigStore::hasKey(const QString &key) const
{
    return upperIndex_.contains(key.toUpper());
}

bool ConfigStore::hasExactKey(const QString &key) const
{
    return exactKeySet_.contains(key);
}

QList<ConfigStore::Origin> ConfigStore::origins(const QString &key) const
{
    const QString upper = key.toUpper();
    QList<Origin> result;
    for (qsizetype i = 0; i < entryKeys_.size(); ++i) {
        if (entryKeys_.at(i) == upper)
            result.append(entryOrigin(i));
    }
    return result;
}

ConfigStore::Origin ConfigStore::entryOrigin(qsizetype i) const
{
    // `i` must be from 0 to entryCount() - 1, since at() accepts no other index.
    return {entryFiles_.at(i), entryLines_.at(i)};
}
