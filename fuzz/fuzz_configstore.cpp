// The configuration reader over up to four files of a temporary folder that may INCLUDE each
// other. The input is split at each "\n%%\n" into the files a.cfg (read first), b.cfg, c.cfg and
// d.cfg; an INCLUDE can name only these, since inputs that could name anything outside the
// folder (a '/' or '\') are left out. What was read is then loaded into the five tables, as the
// main window loads it, and checked as -check checks it.

#include "app/configstore.h"
#include "app/lineitems.h"
#include "fuzzcheck.h"
#include "mapping/actionsettable.h"
#include "mapping/actiontable.h"
#include "mapping/assigntable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/configcheck.h"
#include "mapping/controllercatalogue.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

QTemporaryDir *folder = nullptr;
const char *const fileNames[] = {"a.cfg", "b.cfg", "c.cfg", "d.cfg"};

// The tables list their rows in windows, which need the application object.
void loadAndCheck(const ConfigStore &store)
{
    ActionTable actions;
    ActionSetTable sets;
    ButtonCatalogue buttons;
    ControllerCatalogue controllers;
    AssignTable assigns;
    actions.load(store);
    sets.load(store, actions);
    buttons.load(store);
    controllers.load(store);
    assigns.load(store, actions);

    // Both assignment keys give one row per line, in one list.
    const qsizetype once = store.values(QStringLiteral("ASSIGN_ONCE")).size();
    fuzzCheck(qsizetype(assigns.entries().size())
                  == store.values(QStringLiteral("ASSIGN")).size() + once,
              "an assignment line without its row");
    qsizetype onceRows = 0;
    for (const Assign &assign : assigns.entries()) {
        fuzzCheck(!assign.conditions.isEmpty(), "an assignment without a condition");
        onceRows += assign.once ? 1 : 0;
    }
    fuzzCheck(onceRows == once, "ASSIGN_ONCE rows and lines disagree");

    // A dead zone is the last valid AXIS_DEADZONE value for its id, or none.
    for (const ButtonEntry &entry : buttons.entries()) {
        double expected = 0.0;
        for (const QString &value : store.values(QStringLiteral("AXIS_DEADZONE"))) {
            const QStringList items = takeItems(value, 2);
            if (items.at(0) == entry.id)
                expected = ButtonCatalogue::parseDeadzone(items.at(1)).value_or(expected);
        }
        fuzzCheck(entry.deadzone >= 0.0 && entry.deadzone < 1.0, "a dead zone out of range");
        fuzzCheck(entry.deadzone == expected, "a dead zone other than its line's");
    }

    // Every finding begins with the name of a file that was read, as it was given.
    QSet<QString> files;
    for (qsizetype i = 0; i < store.entryCount(); ++i)
        files.insert(store.entryOrigin(i).file);
    for (const ConfigStore::Problem &problem : store.problems())
        files.insert(problem.origin.file);
    const ConfigCheck check(store);
    for (const QString &finding : check.findings()) {
        const bool named = std::any_of(files.cbegin(), files.cend(), [&finding](const QString &f) {
            return !f.isEmpty() && finding.startsWith(f + u':');
        });
        fuzzCheck(named, "a finding without its file");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(discardMessage);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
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
    loadAndCheck(store);
    // The windows' labels go now, not at the end of the run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
