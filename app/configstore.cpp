#include "configstore.h"

#include "lineitems.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// An option's value may be a negative number: "-5", "-.5" or a dash before a non-ASCII digit.
bool looksLikeNegativeNumber(const QString &arg)
{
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
        qsizetype j = i + 1;
        while (j < args.size() && !args.at(j).startsWith(u'-'))
            ++j;
        set(args.at(i), value, args.mid(i + 1, j - i - 1).join(u' '));
    }
}

bool ConfigStore::read(const QString &fileName)
{
    QStringList openFiles;
    return readFile(fileName, openFiles);
}

// `openFiles` holds the canonical paths of the files being read, outermost first, so that an
// INCLUDE naming one of them (directly or through other files) is refused instead of recursing.
bool ConfigStore::readFile(const QString &fileName, QStringList &openFiles)
{
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    if (!canonical.isEmpty() && openFiles.contains(canonical)) {
        qDebug().nospace() << "INCLUDE of a file that is being read is skipped : " << fileName;
        return false;
    }

    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug().nospace() << "Can't open config file : " << fileName;
        return false;
    }
    openFiles.append(canonical);

    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString line;
    while (in.readLineInto(&line)) {
        QString comment;
        const QString content = stripComment(line, comment);
        if (isBlankLine(content))
            continue;
        QString key;
        const QString rest = takeItem(content, key);
        QString value;
        takeItem(rest, value);
        if (key.toUpper() == QLatin1String("INCLUDE"))
            readFile(value, openFiles);
        else
            set(key, value, rest);
    }

    openFiles.removeLast();
    return true;
}

void ConfigStore::set(const QString &key, const QString &value, const QString &rest)
{
    if (!exactKeySet_.contains(key)) {
        exactKeySet_.insert(key);
        exactKeys_.append(key);
    }
    const QString upper = key.toUpper();
    const auto found = upperIndex_.constFind(upper);
    if (found != upperIndex_.cend()) {
        upperValues_[*found] = value;
    } else {
        upperIndex_.insert(upper, upperKeys_.size());
        upperKeys_.append(upper);
        upperValues_.append(value);
    }
    entryKeys_.append(upper);
    entryRests_.append(rest);
}

QString ConfigStore::value(const QString &key, const QString &defaultValue) const
{
    const auto found = upperIndex_.constFind(key.toUpper());
    return found != upperIndex_.cend() ? upperValues_.at(*found) : defaultValue;
}

QStringList ConfigStore::values(const QString &key) const
{
    const QString upper = key.toUpper();
    QStringList result;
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

void ConfigStore::clear()
{
    *this = ConfigStore();
}
