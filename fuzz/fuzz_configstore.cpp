// The configuration reader over up to four files of a temporary folder that may INCLUDE each
// other. The input is split at each "\n%%\n" into the files a.cfg (read first), b.cfg, c.cfg and
// d.cfg; an INCLUDE can name only these, since inputs that could name anything outside the
// folder (a '/' or '\') are left out.

#include "app/configstore.h"
#include "fuzzcheck.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

QTemporaryDir *folder = nullptr;
const char *const fileNames[] = {"a.cfg", "b.cfg", "c.cfg", "d.cfg"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(discardMessage);
    // In memory where the system offers it: rewriting files on a disk folder makes the file
    // system flush them, which costs far more than reading them.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/vexlor-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/vexlor-fuzz-XXXXXX"));
    fuzzCheck(dir.isValid(), "no temporary folder");
    folder = &dir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.contains('/') || input.contains('\\'))
        return 0;

    QList<QByteArray> parts = input.split('\n');
    QByteArray files[4];
    int index = 0;
    for (const QByteArray &part : std::as_const(parts)) {
        if (part == "%%" && index < 3) {
            ++index;
            continue;
        }
        files[index] += part + '\n';
    }
    for (int i = 0; i < 4; ++i) {
        QFile file(folder->filePath(QString::fromLatin1(fileNames[i])));
        fuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write a file");
        fuzzCheck(file.write(files[i]) == files[i].size(), "cannot write a file");
    }

    // Relative INCLUDE names are read from the current folder; the fuzzer's own files (corpus,
    // findings) are named relative to the folder it was started in.
    const QString startFolder = QDir::currentPath();
    fuzzCheck(QDir::setCurrent(folder->path()), "cannot enter the temporary folder");
    ConfigStore store;
    const bool read = store.read(QStringLiteral("a.cfg"));
    fuzzCheck(QDir::setCurrent(startFolder), "cannot go back to the start folder");
    fuzzCheck(read, "the first file was not read");
    fuzzCheck(store.values(QStringLiteral("INCLUDE")).isEmpty(), "INCLUDE stored as an entry");
    fuzzCheck(!store.hasKey(QStringLiteral("INCLUDE")), "INCLUDE stored as a key");
    // The latest entry of a key is its value.
    for (const char *key : {"SET", "ACTION", "ASSIGN", "BUTTON", "CONTROLLER", "DEFAULT_SET"}) {
        const QStringList rests = store.values(QString::fromLatin1(key));
        fuzzCheck(rests.isEmpty() != store.hasKey(QString::fromLatin1(key)),
                  "entries and keys disagree");
    }
    return 0;
}
