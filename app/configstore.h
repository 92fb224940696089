#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// What the user told the program at start: the command-line options and the lines of the
// configuration file, filed under their first word. Filled once at start-up, read-only afterwards.
class ConfigStore
{
public:
    // The process-wide store that start-up fills and the main window reads.
    static ConfigStore &global();

    void parseArguments(int argc, const char *const *argv);
    bool read(const QString &fileName);
    void set(const QString &key, const QString &value, const QString &rest);

    [[nodiscard]] QString value(const QString &key, const QString &defaultValue = QString()) const;
    [[nodiscard]] QStringList values(const QString &key) const;
    [[nodiscard]] bool hasKey(const QString &key) const;
    [[nodiscard]] bool hasExactKey(const QString &key) const;

    // Forgets every entry; for programs and tests that fill the store more than once.
    void clear();

private:
    bool readFile(const QString &fileName, QStringList &openFiles);

    // Keys as written, in order of first appearance.
    QStringList exactKeys_;
    QSet<QString> exactKeySet_;
    // Upper-case keys in order of first appearance, with the value of their latest entry.
    QStringList upperKeys_;
    QStringList upperValues_;
    QHash<QString, qsizetype> upperIndex_;
    // Every entry in the order it was added: its upper-case key and its rest.
    QStringList entryKeys_;
    QStringList entryRests_;
};
