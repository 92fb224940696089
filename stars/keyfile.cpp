#include "keyfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <QDir>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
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
#elif defined(Q_OS_WIN)
    // Opened once and looked at through the handle, so that what is read is what was looked at:
    // a device name (NUL, CON, COM1, in any folder) opens a device, which a read could wait on
    // for ever. Folders open too, to be named as such.
    const HANDLE handle = ::CreateFileW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(keyFile.path_).utf16()),
        GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return fail(Problem::CannotOpen);
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool regular = ::GetFileType(handle) == FILE_TYPE_DISK
        && ::GetFileInformationByHandle(handle, &info)
        && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (!regular || size > maxSize) {
        ::CloseHandle(handle);
        return fail(!regular ? Problem::NotRegular : Problem::TooLarge);
    }
    const int fd = ::_open_osfhandle(intptr_t(handle), _O_RDONLY);
    if (fd < 0) {
        ::CloseHandle(handle);
        return fail(Problem::CannotOpen);
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::_close(fd);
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
