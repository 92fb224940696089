// Makes a picture of the Readings panel with every kind of row: values fresh and moving, at a
// limit, stale since the last log-in, a node's error and a reading that never came. Runs
// offscreen unless QT_QPA_PLATFORM says otherwise; QT_SCALE_FACTOR=2 makes the picture at twice
// the size, as on a screen of twice the density.
//
// Usage: readingsshot [output.png]   (default readings.png)

#include "app/configstore.h"
#include "readings/readingspanel.h"
#include "readings/watcher.h"
#include "readings/watchtable.h"
#include "stars/amsg.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>

namespace {

void send(Watcher &watcher, const QString &line)
{
    AMsg msg;
    if (!msg.parse(line))
        return;
    if (msg.kind == AMsg::Ans)
        watcher.takeAnswer(msg);
    else
        watcher.takeEvent(msg);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString output
        = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("readings.png");

    ConfigStore store;
    const QStringList lines {
        QStringLiteral(R"(X "Stage X" Stage2X decimals=3 unit=mm)"),
        QStringLiteral(R"(Y "Stage Y" Stage2Y decimals=3 unit=mm)"),
        QStringLiteral(R"(Z "Stage Z" Stage2Z decimals=3 unit=mm)"),
        QStringLiteral(R"(T "Sample" pm16.Ax1 event=ChangedTemp decimals=1 unit=K)"),
        QStringLiteral(R"(G "Gap" Ghost ask=GetValue)"),
        QStringLiteral(R"(S "Shutter" Shutter)"),
    };
    for (const QString &line : lines)
        store.set(QStringLiteral("WATCH"), line.section(QLatin1Char(' '), 0, 0), line);
    WatchTable table;
    table.load(store);
    Watcher watcher;
    watcher.setup(table, [](const QString &, const QString &) { return true; });

    // A first session leaves values behind; after the next log-in only some of them come again.
    watcher.loggedIn();
    send(watcher, QStringLiteral("Stage2Z>System _ChangedValue 7.25"));
    watcher.loggedOut();
    watcher.loggedIn();
    send(watcher, QStringLiteral("Stage2X>System _ChangedValue 12.5"));
    send(watcher, QStringLiteral("Stage2X>System _ChangedIsBusy 1"));
    send(watcher, QStringLiteral("Stage2Y>System _ChangedValue -103.75"));
    send(watcher, QStringLiteral("Stage2Y>System _ChangedIsLimit 1"));
    send(watcher, QStringLiteral("pm16.Ax1>System _ChangedTemp 293.15"));
    send(watcher, QStringLiteral("Ghost>Vexlor @GetValue Er: Ghost is down."));
    send(watcher, QStringLiteral("Shutter>System _ChangedValue Open"));

    ReadingsPanel panel(watcher);
    panel.show();
    panel.flush();
    app.processEvents();
    if (!panel.grab().save(output)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
