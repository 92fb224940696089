#pragma once

#include <QString>
#include <QStringList>

// The key file of the log-in: one key per line, blanks around a key and runs inside it read as
// one space, empty lines keys too. The server's challenge picks the key. Only a regular file of
// at most maxSize bytes is read, and it is looked at before a byte is read from it: a FIFO, a
// device or a directory in its place would hang the program or never end.
class KeyFile
{
public:
    static constexpr qint64 maxSize = 64 * 1024;

    enum class Problem { None, CannotOpen, NotRegular, TooLarge };

    // Reads the file; a relative name is taken relative to the current directory.
    [[nodiscard]] static KeyFile read(const QString &fileName);

    [[nodiscard]] const QString &path() const { return path_; }
    [[nodiscard]] Problem problem() const { return problem_; }
    [[nodiscard]] const QStringList &keys() const { return keys_; }
    // The key a challenge picks: the challenge line read as a signed 32-bit decimal number (0
    // when it is not one), its non-negative remainder by the number of keys. Empty without keys.
    [[nodiscard]] QString keyFor(const QString &challenge) const;

private:
    QString path_;
    Problem problem_ = Problem::None;
    QStringList keys_;
};
