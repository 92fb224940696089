#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The rule of the tables whose ids are unique: the first line with an id holds it, and a later
// line with that id is dropped with a message. The tables and the configuration check both keep
// their ids in one of these, so that both take the same lines and say the same words.
class FirstIds
{
public:
    // The message about a later line: `before`, the id in double quotes, then `after` (either may
    // be empty): "Caution !!!! Action of id" "Ac01" "had already registered".
    struct Words
    {
        const char *before = "";
        const char *after = "";
    };

    FirstIds() = default;
    explicit FirstIds(const Words &words);

    // True when `id` was free and is now held; false when an earlier line holds it.
    bool claim(const QString &id);
    [[nodiscard]] bool contains(const QString &id) const { return set_.contains(id); }
    // The ids held, in the order they were claimed.
    [[nodiscard]] const QStringList &list() const { return list_; }

    // The message about a later line with `id`, as the check prints it.
    [[nodiscard]] QString duplicateText(const QString &id) const;
    // The same on the debug output, the id as the debug stream prints a string.
    void sayDuplicate(const QString &id) const;

private:
    Words words_;
    QStringList list_;
    QSet<QString> set_;
};
