/*
 * Runs one Vexlor session from its program folder, with a local server and simulated stage when
 * needed, and passes on its exit code. run() holds the sequence: configuration and key first, then
 * the settings, the shared key, the server, the stage and Vexlor itself. Child output is gathered
 * in Child::seen by a readyRead handler, and waitFor searches it to learn that a child is ready.
 * Children are kept in starting order and stopped in reverse.
 */
#include "launcher.h"

#include "app/configstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTcpSocket>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Where the stage's limit switches are, as the shell start script puts them.
const QStringList stageOptions {"--cw-limit", "20000", "--ccw-limit", "-20000"};
// Milliseconds a child may take to print the text that shows it is ready.
constexpr int startMs = 10000;
// Applies to each wait in stopChildren, so a child that ignores terminate can take two of them.
constexpr int stopMs = 5000;

bool printsOnly(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")
            || argument == QLatin1String("--version") || argument == QLatin1String("-check"))
            return true;
    }
    return false;
}

// The configuration the program will read: -config wins over -c (option names in any case, as
// the program compares them), a name that starts with '-' is none.
QString configName(const QStringList &arguments)
{
    QString c;
    QString config;
    // Stops one short of the end, since an option in last place has no value. A later option
    // replaces an earlier one of its kind: "-c a.cfg -C b.cfg" gives b.cfg, and a -config before
    // or after them beats both.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        const QString option = arguments.at(i).toLower();
        const QString &value = arguments.at(i + 1);
        if (value.startsWith(u'-'))
            continue;
        if (option == QLatin1String("-c"))
            c = value;
        else if (option == QLatin1String("-config"))
            config = value;
    }
    return !config.isEmpty() ? config : !c.isEmpty() ? c : QStringLiteral("config.cfg");
}

} // namespace

// The size of this list is also the number of logins startStage waits for, so each name here must
// log in.
const QStringList Launcher::stageNodes {"Stage2X", "Stage2Y", "Stage4X",
                                        "Stage4Y", "Stage4Z", "Stage4T"};

Launcher::Launcher(const QString &folder, const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , folder_(folder)
    , arguments_(arguments)
    , keyFolder_(QDir(folder).filePath(QStringLiteral("starslite-keys")))
{
    // Vexlor writes straight to the launcher's own output, unlike the children, whose output is
    // read and logged.
    vexlor_.setProcessChannelMode(QProcess::ForwardedChannels);
}

Launcher::~Launcher()
{
    stopChildren();
}

void Launcher::say(const QString &text) const
{
    std::fprintf(stdout, "vexlor-launch: %s\n", text.toLocal8Bit().constData());
    // Flushed at once, so that the line comes out before anything Vexlor later writes to the same
    // output.
    std::fflush(stdout);
}

QString Launcher::program(const QString &name) const
{
#ifdef Q_OS_WIN
    const QString file = name + QStringLiteral(".exe");
#else
    const QString &file = name;
#endif
    // The program folder has them beside the launcher, a build folder under tools/.
    const QDir dir(folder_);
    // The first executable match wins, with the program folder ahead of the build folders; an
    // empty string tells the caller there is none.
    for (const QString &candidate :
         {dir.filePath(file), dir.filePath(QStringLiteral("tools/starslite/") + file),
          dir.filePath(QStringLiteral("tools/stage/") + file)}) {
        if (QFileInfo(candidate).isExecutable())
            return candidate;
    }
    return QString();
}

bool Launcher::writeKey(const QString &path)
{
    QFile file(path);
    // NewOnly makes opening fail when the file exists, so a key already in use is never
    // overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // Private before anything is in it (on Windows the folder's permissions hold).
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // 24 bytes are filled as 6 values of 32 bits from the system generator and written as 48 hex
    // digits and a newline.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()),
                                          bytes.size() / int(sizeof(quint32)));
    // Flushing here brings a write error, such as a full disk, into the result.
    return file.write(bytes.toHex() + '\n') > 0 && file.flush();
}

void Launcher::firstRun(const QString &name)
{
    // Only the default name is created; another configuration that is missing is left alone.
    if (name != QLatin1String("config.cfg") || QFileInfo::exists(name))
        return;
    // The folder's copy of the example, or the one the library carries.
    const QString example = QFileInfo::exists(QStringLiteral("examples/config.cfg"))
        ? QStringLiteral("examples/config.cfg")
        : QStringLiteral(":/config.cfg");
    if (!QFile::copy(example, name)) {
        say(QStringLiteral("could not copy the example configuration to %1")
                .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())));
        return;
    }
    // A file copied out of Qt's resources is read-only, so the owner needs write permission to
    // edit it.
    QFile::setPermissions(name,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                              | QFileDevice::ReadOther);
    say(QStringLiteral("first run: copied the example configuration to %1 (edit it there)")
            .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath())));
    // The key file's name comes from the configuration just copied, so it must be read before the
    // key is looked for.
    readSettings(name);
    const QString shown = QDir::toNativeSeparators(QFileInfo(keyFile_).absoluteFilePath());
    if (QFileInfo::exists(keyFile_))
        say(QStringLiteral("kept the existing key file %1").arg(shown));
    else if (QDir().mkpath(QFileInfo(keyFile_).absolutePath()) && writeKey(keyFile_))
        say(QStringLiteral("wrote a new random key to %1").arg(shown));
    else
        say(QStringLiteral("could not write a key to %1").arg(shown));
}

void Launcher::readSettings(const QString &name)
{
    // Read as the program reads it, with the program's own store.
    ConfigStore store;
    store.read(name);
    node_ = store.value(QStringLiteral("Name_On_STARS"), QStringLiteral("Vexlor"));
    keyFile_ = store.value(QStringLiteral("Key_File_Name"), QStringLiteral("Vexlor.key"));
    host_ = store.value(QStringLiteral("STARS_Server"), QStringLiteral("localhost"));
    bool ok = false;
    const uint port = store.value(QStringLiteral("STARS_Port"), QStringLiteral("6057")).toUInt(&ok);
    // Both "abc" and "70000" end as port 0, which run() takes as a reason not to start a server.
    port_ = ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

// Gives starslite the program's key under the node's name, so that both sides hold the same one:
// node Vexlor gets starslite-keys/Vexlor.key.
void Launcher::shareKey()
{
    // The node name becomes a file name in the server's key folder: nothing that leaves it.
    if (node_.isEmpty() || node_.startsWith(u'.') || node_.contains(u'/') || node_.contains(u'\\')
        || node_.contains(u':')) {
        say(QStringLiteral("the node name \"%1\" cannot name a key file for starslite").arg(node_));
        return;
    }
    QDir().mkpath(keyFolder_);
    QFile::setPermissions(keyFolder_,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString copy = QDir(keyFolder_).filePath(node_ + QStringLiteral(".key"));
    // QFile::copy does not overwrite, so the old copy has to go first. This also leaves no
    // outdated key behind when the program has none.
    QFile::remove(copy);
    if (!QFileInfo::exists(keyFile_))
        return;
    QFile::copy(keyFile_, copy);
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// An accepted TCP connection within a second is enough; nothing is sent.
bool Launcher::answers() const
{
    QTcpSocket probe;
    probe.connectToHost(QStringLiteral("127.0.0.1"), port_);
    return probe.waitForConnected(1000);
}

// Returns null only when the program is not found; a process that fails to start shows up in
// waitFor instead. The pointer stays valid while children_ grows, because the vector holds
// pointers to the Child objects. The process and log belong to the launcher as their QObject
// parent.
Launcher::Child *Launcher::startChild(const QString &name, const QStringList &arguments)
{
    const QString path = program(name);
    if (path.isEmpty()) {
        say(QStringLiteral("%1 is not in %2").arg(name, QDir::toNativeSeparators(folder_)));
        return nullptr;
    }
    auto child = std::make_unique<Child>();
    child->name = name;
    child->process = new QProcess(this);
    child->process->setProcessChannelMode(QProcess::MergedChannels);
    child->log = new QFile(QDir(folder_).filePath(name + QStringLiteral(".log")), this);
    if (!child->log->open(QIODevice::WriteOnly | QIODevice::Truncate))
        say(QStringLiteral("cannot write %1").arg(child->log->fileName()));
#ifdef Q_OS_WIN
    // A Ctrl+C in the console goes to the launcher alone: the server outlives the program's stops.
    child->process->setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NEW_PROCESS_GROUP; });
#endif
    Child *raw = child.get();
    // Connected before the start, so no output is missed. The text is kept in seen even when the
    // log could not be opened, as waitFor depends on it.
    connect(raw->process, &QProcess::readyRead, this, [raw] {
        const QByteArray bytes = raw->process->readAll();
        raw->seen += bytes;
        if (raw->log->isOpen()) {
            raw->log->write(bytes);
            raw->log->flush();
        }
    });
    raw->process->start(path, arguments);
    children_.push_back(std::move(child));
    return raw;
}

bool Launcher::waitFor(Child &child, const QByteArray &text, int count, int ms)
{
    QElapsedTimer waited;
    waited.start();
    // Counts over everything printed since the start, so text that came before the call counts
    // too. It is checked ahead of the process state: a child that printed enough and then ended
    // still gives true.
    while (child.seen.count(text) < count) {
        if (child.process->state() == QProcess::NotRunning || waited.elapsed() > ms)
            return false;
        // No event loop runs yet, so this call is what delivers readyRead and fills seen. The
        // short wait lets the state and the time limit be checked again about every 50 ms.
        child.process->waitForReadyRead(50);
    }
    return true;
}

// A failure here is only reported, and run() goes on to start Vexlor. The stage starts once the
// server listens, since it has to log in there.
void Launcher::startServer()
{
    Child *server = startChild(QStringLiteral("starslite"),
                               {"--port", QString::number(port_), "--keys", keyFolder_});
    if (!server)
        return;
    if (!waitFor(*server, "listening on", 1, startMs)) {
        say(QStringLiteral("the local server did not start; see %1").arg(server->log->fileName()));
        return;
    }
    say(QStringLiteral("started the local server starslite on 127.0.0.1:%1; its output goes to %2")
            .arg(port_)
            .arg(QDir::toNativeSeparators(server->log->fileName())));
    startStage();
}

void Launcher::startStage()
{
    QStringList arguments {"--port",   QString::number(port_), "--keys", keyFolder_, "--host",
                           "127.0.0.1"};
    for (const QString &node : stageNodes) {
        const QString key = QDir(keyFolder_).filePath(node + QStringLiteral(".key"));
        // A key from an earlier session is kept. The server and the stage are given the same
        // folder, so one file serves both sides.
        if (!QFileInfo::exists(key) && !writeKey(key))
            say(QStringLiteral("could not write a key for %1 to %2").arg(node, key));
        arguments << "--motor" << node;
    }
    Child *stage = startChild(QStringLiteral("vexlor-stage"), arguments + stageOptions);
    if (!stage)
        return;
    // Each motor node counts as one login, so with six nodes the text must appear six times.
    if (waitFor(*stage, " logged in", int(stageNodes.size()), startMs))
        say(QStringLiteral("started the simulated stage (%1); its output goes to %2")
                .arg(stageNodes.join(u' '), QDir::toNativeSeparators(stage->log->fileName())));
    else
        say(QStringLiteral("the simulated stage did not start; see %1")
                .arg(QDir::toNativeSeparators(stage->log->fileName())));
}

void Launcher::stopChildren()
{
    // The stage first, then the server it is logged in to.
    while (!children_.empty()) {
        Child &child = *children_.back();
        if (child.process->state() != QProcess::NotRunning) {
#ifdef Q_OS_WIN
            // Console programs get no close request from outside; nothing of theirs needs one.
            child.process->kill();
#else
            child.process->terminate();
            if (!child.process->waitForFinished(stopMs))
                child.process->kill();
#endif
            // Returns at once if the child has already ended; after a kill it waits for the
            // process to be gone.
            child.process->waitForFinished(stopMs);
            say(QStringLiteral("stopped %1").arg(child.name));
        }
        // Frees the Child record alone; its process and log stay with the launcher until that is
        // destroyed.
        children_.pop_back();
    }
}

// Only asks Vexlor to close. Its finished signal then ends the loop in run(), which stops the
// children as after any other end; before Vexlor has started this does nothing.
void Launcher::stop()
{
    if (vexlor_.state() != QProcess::NotRunning)
        vexlor_.terminate();
}

int Launcher::run()
{
    // Comes first because the configuration, the example and the key file may be named relative to
    // the program folder.
    QDir::setCurrent(folder_);
    const QString vexlor = program(QStringLiteral("Vexlor"));
    if (vexlor.isEmpty()) {
        say(QStringLiteral("Vexlor is not in %1").arg(QDir::toNativeSeparators(folder_)));
        return 1;
    }
    const QString name = configName(arguments_);
    firstRun(name);
    if (!printsOnly(arguments_)) {
        readSettings(name);
        // Lower case makes "LocalHost" match. With a host elsewhere or port 0, Vexlor starts
        // without a local server.
        const QString host = host_.toLower();
        if ((host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1"))
            && port_ != 0) {
            if (answers()) {
                say(QStringLiteral("a server answers on %1:%2; using it").arg(host_).arg(port_));
            } else {
                shareKey();
                startServer();
            }
        }
    }

    QEventLoop loop;
    connect(&vexlor_, &QProcess::finished, &loop, &QEventLoop::quit);
    // QProcess emits no finished signal when the start fails, so that case must end the loop
    // itself; a crash does emit it.
    connect(&vexlor_, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    vexlor_.start(vexlor, arguments_);
    // A failed start is reported inside waitForStarted, where quit() comes before exec() and has
    // no effect, so the loop must not be entered then.
    if (vexlor_.waitForStarted())
        loop.exec();
    // The exit status reads NormalExit even for a process that never started, hence the second
    // test. Both a crash and a failed start end with code 1.
    const bool ran = vexlor_.exitStatus() == QProcess::NormalExit
        && vexlor_.error() != QProcess::FailedToStart;
    const int code = ran ? vexlor_.exitCode() : 1;
    if (!ran)
        say(QStringLiteral("Vexlor ended abnormally: %1").arg(vexlor_.errorString()));
    // Vexlor has ended by now, so the server and stage were there for it until its last moment.
    stopChildren();
    return code;
}
