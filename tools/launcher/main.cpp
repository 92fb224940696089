// vexlor-launch: the first run and the local server around Vexlor, without a shell (Launcher says
// what it does). Arguments go to Vexlor; the exit code is Vexlor's.
#include "tools/launcher/launcher.h"

#include "app/commandline.h"
#include "app/signalwatcher.h"

#include <QCoreApplication>

int main(int argcGiven, char *argvGiven[])
{
    CommandLine commandLine(argcGiven, argvGiven);
    QCoreApplication app(commandLine.argc(), commandLine.argv());
    QStringList arguments;
    for (int i = 1; i < commandLine.argc(); ++i)
        arguments << QString::fromUtf8(commandLine.argv()[i]);

    Launcher launcher(QCoreApplication::applicationDirPath(), arguments);
    // A termination, an interrupt, a closed console: Vexlor closes as its window would, then
    // the launcher stops what it started.
    SignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &SignalWatcher::received, &launcher, &Launcher::stop);
    return launcher.run();
}
