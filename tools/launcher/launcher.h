#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <vector>

class QFile;

// A first run without a shell, on Windows and Linux alike. In the program folder it finds itself
// in, it copies the example configuration when there is none and writes a fresh random key to the
// configured key file when there is none; when the configured server is this machine and nothing
// answers on its port, it starts the folder's starslite for the session (with the program's key)
// and the simulated stage vexlor-stage beside it; then it runs Vexlor with the arguments given,
// and when Vexlor ends it stops what it started and ends with Vexlor's exit code. A request that
// only prints (-h, --help, --version, -check) goes to Vexlor after the set-up, without a server.
//
// What it does is said on standard output, one line each, never the key.
class Launcher : public QObject
{
    Q_OBJECT

public:
    // The motor nodes of the example configuration, which the simulated stage logs in as.
    static const QStringList stageNodes;

    Launcher(const QString &folder, const QStringList &arguments, QObject *parent = nullptr);
    ~Launcher() override;

    // Runs the whole session; returns the exit code to end with.
    int run();

    // Ends the session as a closed window would: Vexlor gets the request to close.
    void stop();

private:
    // A program the launcher started, with the file its output is copied to.
    struct Child
    {
        QString name;
        QProcess *process = nullptr;
        QFile *log = nullptr;
        QByteArray seen; // its output so far, for the waits on what it prints
    };

    void say(const QString &text) const;
    void firstRun(const QString &configName);
    void readSettings(const QString &configName);
    void shareKey();
    [[nodiscard]] bool answers() const;
    [[nodiscard]] QString program(const QString &name) const;
    Child *startChild(const QString &name, const QStringList &arguments);
    [[nodiscard]] bool waitFor(Child &child, const QByteArray &text, int count, int ms);
    void startServer();
    void startStage();
    void stopChildren();
    [[nodiscard]] static bool writeKey(const QString &path);

    QString folder_;
    QStringList arguments_;
    QString node_;
    QString keyFile_;
    QString host_;
    quint16 port_ = 0;
    QString keyFolder_;
    QProcess vexlor_;
    std::vector<std::unique_ptr<Child>> children_;
};
