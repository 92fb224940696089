// Plugs a virtual controller into the real main window and out again, again and again, holding a
// button and a stick each time, so that the window can be watched from outside while its panels
// come and go (by a screen reader, for example).
//
// Usage: plugloop [ROUNDS]   (default 50); prints "survived N rounds" and exits 0 at the end.
// Beside an accessibility client, under an X server with the AT-SPI bus:
//   with-atspi.sh bash -c 'build/tools/plugloop 40 & sleep 4; python3 atspi-walk.py Vexlor 400'

#include "app/configstore.h"
#include "mapping/body.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"

#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The name a reader finds the program under.
    QApplication::setApplicationName(QStringLiteral("Vexlor"));
    VirtualGamepad::setHeadlessHints();
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 50;

    // No server: the window tries localhost now and then, which changes nothing here.
    const ConfigStore store;
    Body body(store);
    body.resize(700, 900);
    body.show();
    // Time for a reader to find the program before the first controller.
    waitUntil([] { return false; }, 8000);
    for (int round = 0; round < rounds; ++round) {
        VirtualGamepad pad;
        if (!waitUntil([&body] { return body.padsLayout_->count() == 1; })) {
            std::fprintf(stderr, "round %d: no panel for the controller\n", round);
            return 2;
        }
        QLabel *value = panelValueLabel(body, 0, QStringLiteral("a"));
        pad.setButton(0, true);
        pad.setAxis(0, 20000);
        waitUntil([value] { return value && value->text() == QLatin1String("1"); }, 2000);
        // Let a reader walk the window with the panel in it.
        waitUntil([] { return false; }, 150);
        pad.detach();
        if (!waitUntil([&body] { return body.padsLayout_->count() == 0; })) {
            std::fprintf(stderr, "round %d: the panel stayed\n", round);
            return 3;
        }
        waitUntil([] { return false; }, 100);
        std::fprintf(stderr, "round %d\n", round);
    }
    std::printf("survived %d rounds\n", rounds);
    return 0;
}
