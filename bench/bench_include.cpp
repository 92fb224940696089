// Prints what a configuration that includes small files many times over costs a start: files of
// 60 INCLUDE lines, three levels deep (about 220,000 file reads and 216,000 entries without a
// bound), read by the store and then checked. Asserts nothing.

#include "app/configstore.h"
#include "mapping/configcheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool write(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The store's diagnostics are not what is measured.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    constexpr int fanOut = 60;
    const QStringList names
        = {QStringLiteral("top.cfg"), QStringLiteral("l1.cfg"), QStringLiteral("l2.cfg")};
    QByteArray total;
    for (qsizetype level = 0; level < names.size(); ++level) {
        const QByteArray next
            = level + 1 < names.size() ? names.at(level + 1).toUtf8() : QByteArray("leaf.cfg");
        QByteArray content;
        for (int i = 0; i < fanOut; ++i)
            content += "INCLUDE " + next + "\n";
        if (!write(dir.filePath(names.at(level)), content))
            return 1;
        total += content;
    }
    const QByteArray leaf = "Name_On_STARS Vexlor\n";
    if (!write(dir.filePath(QStringLiteral("leaf.cfg")), leaf))
        return 1;
    QDir::setCurrent(dir.path());

    QElapsedTimer timer;
    timer.start();
    ConfigStore store;
    store.read(QStringLiteral("top.cfg"));
    const qint64 readMs = timer.elapsed();
    timer.restart();
    const qsizetype findings = ConfigCheck(store).findings().size();
    const qint64 checkMs = timer.elapsed();

    std::printf("INCLUDE fan-out %d x %d x %d over %lld bytes of files\n", fanOut, fanOut, fanOut,
                static_cast<long long>(total.size() + leaf.size()));
    std::printf("%-36s %10lld\n", "read (ms)", static_cast<long long>(readMs));
    std::printf("%-36s %10lld\n", "entries stored", static_cast<long long>(store.entryCount()));
    std::printf("%-36s %10lld\n", "problems reported by the store",
                static_cast<long long>(store.problems().size()));
    std::printf("%-36s %10lld\n", "check (ms)", static_cast<long long>(checkMs));
    std::printf("%-36s %10lld\n", "check findings", static_cast<long long>(findings));
    return 0;
}
