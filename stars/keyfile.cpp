#include "keyfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

KeyFile KeyFile::read(const QString &fileName)
{
    KeyFile keyFile;
    keyFile.path_ = QFileInfo(fileName).absoluteFilePath();
    const auto fail = [&keyFile](Problem problem) {
        keyFile.problem_ = problem;
        return keyFile;
    };
    QFile file;
#ifdef Q_OS_UNIX
    // Opened without blocking (a FIFO would wait for a writer) and looked at through the open
    // descriptor, so that what is read is what was looked at.
    const int fd = ::open(QFile::encodeName(keyFile.path_).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(Problem::CannotOpen);
    struct stat st = {};
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode) || st.st_size > maxSize) {
        ::close(fd);
        return fail(!looked                    ? Problem::CannotOpen
                        : !S_ISREG(st.st_mode) ? Problem::NotRegular
                                               : Problem::TooLarge);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(Problem::CannotOpen);
    }
#else
    const QFileInfo info(keyFile.path_);
    if (info.exists() && !info.isFile())
        return fail(Problem::NotRegular);
    if (info.size() > maxSize)
        return fail(Problem::TooLarge);
    file.setFileName(keyFile.path_);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Problem::CannotOpen);
#endif
    // A file that grew since it was looked at is not read past the bound.
    const QByteArray bytes = file.read(maxSize + 1);
    if (bytes.size() > maxSize)
        return fail(Problem::TooLarge);
    QTextStream in(bytes);
    while (!in.atEnd())
        keyFile.keys_.append(in.readLine().simplified());
    return keyFile;
}

QString KeyFile::keyFor(const QString &challenge) const
{
    if (keys_.isEmpty())
        return QString();
    bool ok = false;
    int n = challenge.trimmed().toInt(&ok, 10);
    if (!ok)
        n = 0;
    // A negative challenge takes the non-negative remainder, so the index stays in the list.
    const qsizetype count = keys_.size();
    return keys_.at(((n % count) + count) % count);
}
