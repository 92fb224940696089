#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What the user told the program at start: the command-line options and the lines of the
// configuration file, filed under their first word. Filled once at start-up, read-only afterwards.
class ConfigStore
{
public:
    // Where an entry was read from: the file name as it was given (to read() or on an INCLUDE
    // line) and the line number counted from 1; for an option, commandLine() and the position
    // of the option among the arguments. Entries added with set() alone have neither.
    struct Origin
    {
        QString file;
        int line = 0;
    };

    // Something that went wrong while reading, at the line that caused it (an INCLUDE that was
    // skipped). `position` is the number of entries stored before it, which places it among them.
    struct Problem
    {
        Origin origin;
        QString message;
        qsizetype position = 0;
    };

    // Files may include one another this deep, the file given to read() counting as one.
    static constexpr int maxIncludeDepth = 64;
    // One read() opens at most this many files, the first included, and follows no INCLUDE once
    // it has stored this many entries: a few small files that include one another many times
    // over would otherwise multiply into millions of reads.
    static constexpr int maxFileReads = 1000;
    static constexpr qsizetype maxIncludedEntries = 100000;

    // The process-wide store that start-up fills and the main window reads.
    static ConfigStore &global();
    // The file name of the entries that came from the command line.
    [[nodiscard]] static QString commandLine();

    void parseArguments(int argc, const char *const *argv);
    bool read(const QString &fileName);
    void set(const QString &key, const QString &value, const QString &rest);
    void set(const QString &key, const QString &value, const QString &rest, const Origin &origin);

    [[nodiscard]] QString value(const QString &key, const QString &defaultValue = QString()) const;
    [[nodiscard]] QStringList values(const QString &key) const;
    [[nodiscard]] bool hasKey(const QString &key) const;
    [[nodiscard]] bool hasExactKey(const QString &key) const;

    // Where each of the lines that values() returns for `key` came from, in the same order.
    [[nodiscard]] QList<Origin> origins(const QString &key) const;
    // Every entry in the order it was added: its key as written, its rest and its origin.
    [[nodiscard]] qsizetype entryCount() const { return entryKeys_.size(); }
    [[nodiscard]] const QString &entryKey(qsizetype i) const { return entryExactKeys_.at(i); }
    [[nodiscard]] const QString &entryRest(qsizetype i) const { return entryRests_.at(i); }
    [[nodiscard]] Origin entryOrigin(qsizetype i) const;
    // The INCLUDE lines that were skipped, in reading order.
    [[nodiscard]] const QList<Problem> &problems() const { return problems_; }
    // The file last given to read().
    [[nodiscard]] QString fileName() const { return fileName_; }

private:
    // What one read() has done so far.
    struct Reading
    {
        // The canonical paths of the files being read, outermost first.
        QStringList openFiles;
        int fileReads = 0;
        qsizetype firstEntry = 0;
        // An INCLUDE was refused for the bound above; every later one is skipped unreported.
        bool stopped = false;
    };

    bool readFile(const QString &fileName, Reading &reading, const Origin &includedFrom);
    [[nodiscard]] bool withinBounds(const QString &fileName, Reading &reading,
                                    const Origin &includedFrom);
    void addProblem(const Origin &origin, const QString &message);

    // Keys as written, in order of first appearance.
    QStringList exactKeys_;
    QSet<QString> exactKeySet_;
    // Upper-case keys in order of first appearance, with the value of their latest entry.
    QStringList upperKeys_;
    QStringList upperValues_;
    QHash<QString, qsizetype> upperIndex_;
    // Every entry in the order it was added: its upper-case key and its rest, and beside them
    // the key as written and where the entry came from.
    QStringList entryKeys_;
    QStringList entryRests_;
    QStringList entryExactKeys_;
    QStringList entryFiles_;
    QList<int> entryLines_;
    QList<Problem> problems_;
    QString fileName_;
};
