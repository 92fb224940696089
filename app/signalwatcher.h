#pragma once

#include <QColor>
#include <QObject>

class QSocketNotifier;

// Turns the termination, interrupt and hang-up signals (a closed terminal, a logout, a service
// manager, Ctrl+C) into a Qt signal on the GUI thread, so that the program ends as it does when
// its window is closed: moving things stop first. The handler only writes the signal's number
// into a pipe that the event loop watches. After the first signal the default actions are back,
// so a second one ends a program that no longer responds.
//
// On Windows it watches the console's events instead (Ctrl+C, Ctrl+Break, a closed console, a
// log-off, a shut-down) and, for a program without a console, the session's end that Qt reports;
// the system ends the process once a closed console's handler returns, so the handler waits (a
// few seconds at most) until the watcher is destroyed at the end of main().
//
// One watcher at a time; on other systems without these signals it does nothing. When the system
// refuses what it needs, the program runs on, and a signal ends it at once without its stops:
// reportFailure() says so.
class SignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatcher(QObject *parent = nullptr);
    ~SignalWatcher() override;

    // The signals watched, as the system numbers them.
    [[nodiscard]] static QList<int> watched();

    // Logs in red why the signals are not watched, when the system refused it; nothing otherwise.
    void reportFailure();

signals:
    void received(int signalNumber);
    void log(const QString &msg, const QColor &c);

private:
    void readPipe();
    static void restoreDefaults();

    QSocketNotifier *notifier_ = nullptr;
    QString failure_;
};
