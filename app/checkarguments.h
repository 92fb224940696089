#pragma once

#include <QString>
#include <QStringList>

// The words of a -check command line: the file named right after -check ("-check FILE", as
// people type a checker), and the words no option takes, which would otherwise be dropped
// without a word while another file is checked.
class CheckArguments
{
public:
    // `args` without the program's name.
    explicit CheckArguments(const QStringList &args);

    // The file named after -check when no -c or -config names one; empty otherwise.
    [[nodiscard]] const QString &file() const { return file_; }
    // One finding per word no option takes, in the order they stand.
    [[nodiscard]] const QStringList &findings() const { return findings_; }

private:
    QString file_;
    QStringList findings_;
};
