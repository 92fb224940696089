// Makes the picture of the main window for the documentation: the example configuration, logged
// in to a message server on 127.0.0.1, two virtual controllers connected and a few buttons pressed
// so that their actions show in the log. Runs offscreen unless QT_QPA_PLATFORM says otherwise, in
// English, or with -j in Japanese through the embedded catalogue.
//
// Usage: mainwindowshot [-j] [output.png [controllers [seconds]]]
//   output.png   default docs/mainwindow.png
//   controllers  2 (the default) or more: full controllers beyond the first two join after the
//                presses
//   seconds      keeps the window open that long at the size it takes with the controllers, so
//                that it can be measured from outside (xwininfo -name Vexlor under an X server),
//                before it is made taller for the picture

#include "app/configstore.h"
#include "mapping/body.h"
#include "stars/stars.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// SDL gamepad indices.
constexpr int buttonA = 0;
constexpr int buttonX = 2;
constexpr int buttonBack = 4;
constexpr int buttonLeftShoulder = 9;
constexpr int buttonDpadUp = 11;
constexpr int axisLeftX = 0;
constexpr int axisRightTrigger = 5;

class Shot
{
public:
    explicit Shot(Body &body)
        : body_(body)
    {
    }

    // Sets a button and waits until the controller's panel shows it, so that the pump has taken
    // the state before the next one is set.
    bool button(VirtualGamepad &pad, int row, int sdlButton, const QString &name, bool down)
    {
        QLabel *value = panelValueLabel(body_, row, name);
        if (!value || !pad.setButton(sdlButton, down))
            return fail(name);
        const QString shown = down ? QStringLiteral("1") : QStringLiteral("0");
        return waitUntil([value, &shown] { return value->text() == shown; }) || fail(name);
    }

    bool axis(VirtualGamepad &pad, int row, int sdlAxis, const QString &name, qint16 raw)
    {
        QLabel *value = panelValueLabel(body_, row, name);
        if (!value || !pad.setAxis(sdlAxis, raw))
            return fail(name);
        const QString before = value->text();
        return waitUntil([value, &before] { return value->text() != before; }) || fail(name);
    }

private:
    static bool fail(const QString &name)
    {
        std::fprintf(stderr, "the panel did not show the change of %s\n", qPrintable(name));
        return false;
    }

    Body &body_;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    QTranslator japanese;
    if (args.removeAll(QStringLiteral("-j")) > 0) {
        if (!japanese.load(QStringLiteral(":/Vexlor_ja_JP.qm"))) {
            std::fprintf(stderr, "cannot load the Japanese catalogue\n");
            return 1;
        }
        QCoreApplication::installTranslator(&japanese);
    }
    // Taken before the current directory changes below.
    const QString output
        = QFileInfo(args.value(0, QStringLiteral("docs/mainwindow.png"))).absoluteFilePath();
    const int controllers = std::max(2, args.value(1).toInt());
    const int holdSeconds = std::max(0, args.value(2).toInt());
    VirtualGamepad::setHeadlessHints();

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The program resolves relative file names in its own directory; the temporary one plays that
    // part here, so the key file keeps the example's name.
    QDir::setCurrent(dir.path());
    const QString keyFile = QStringLiteral("Vexlor.key");
    {
        QFile file(keyFile);
        if (!file.open(QIODevice::WriteOnly) || file.write("picture-key\n") < 0)
            return 1;
    }
    StarsServer server;
    if (!server.listen())
        return 1;
    server.setKeyFile(dir.filePath(keyFile));

    ConfigStore store;
    if (!store.read(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"))) {
        std::fprintf(stderr, "cannot read the example configuration\n");
        return 1;
    }
    const QString port = QString::number(server.port());
    store.set(QStringLiteral("STARS_Server"), QStringLiteral("127.0.0.1"),
              QStringLiteral("127.0.0.1"));
    store.set(QStringLiteral("STARS_Port"), port, port);

    Body body(store);
    body.show();
    if (!waitUntil(
            [&body] { return body.stars_->statusL->text() == QLatin1String("Connected"); })) {
        std::fprintf(stderr, "no log-in at the server\n");
        return 1;
    }

    // Two controllers of different shapes: a full pad and a small one.
    VirtualGamepad::Shape full;
    full.name = QStringLiteral("Virtual Gamepad");
    full.buttons = {0, 1, 2, 3, 4, 6, 9, 10, 11, 12, 13, 14};
    VirtualGamepad::Shape small;
    small.name = QStringLiteral("Mini Pad");
    small.axes = {0, 1};
    small.buttons = {0, 1, 2, 3};
    VirtualGamepad first(full);
    if (!waitUntil([&body] { return body.padsLayout_->count() >= 1; }))
        return 1;
    VirtualGamepad second(small);
    if (!waitUntil([&body] { return body.padsLayout_->count() >= 2; }))
        return 1;

    Shot shot(body);
    const bool pressed =
        // L Shoulder held, then Select: the 2-axis set on, the 4-axis set off.
        shot.button(first, 0, buttonLeftShoulder, QStringLiteral("leftshoulder"), true)
        && shot.button(first, 0, buttonBack, QStringLiteral("back"), true)
        && shot.button(first, 0, buttonBack, QStringLiteral("back"), false)
        && shot.button(first, 0, buttonLeftShoulder, QStringLiteral("leftshoulder"), false)
        // Up pressed and released: jog and stop.
        && shot.button(first, 0, buttonDpadUp, QStringLiteral("dpup"), true)
        && shot.button(first, 0, buttonDpadUp, QStringLiteral("dpup"), false)
        // A on the second controller: both stages of the active set go home.
        && shot.button(second, 1, buttonA, QStringLiteral("a"), true)
        && shot.button(second, 1, buttonA, QStringLiteral("a"), false)
        // X held down: the shutter closes; a stick and a trigger part way.
        && shot.button(first, 0, buttonX, QStringLiteral("x"), true)
        && shot.axis(first, 0, axisLeftX, QStringLiteral("leftx"), -12000)
        && shot.axis(first, 0, axisRightTrigger, QStringLiteral("righttrigger"), 6000)
        && shot.axis(second, 1, axisLeftX, QStringLiteral("leftx"), 20000);
    if (!pressed)
        return 1;

    std::vector<std::unique_ptr<VirtualGamepad>> more;
    for (int i = 2; i < controllers; ++i) {
        full.name = QStringLiteral("Virtual Gamepad %1").arg(i + 1);
        more.push_back(std::make_unique<VirtualGamepad>(full));
        if (!waitUntil([&body, i] { return body.padsLayout_->count() > i; }))
            return 1;
    }

    // Every command line at the server, and the window laid out and painted.
    if (!waitUntil([&server] { return server.messageLines().size() >= 6; })) {
        std::fprintf(stderr, "the server received %d command lines, not 6\n",
                     int(server.messageLines().size()));
        return 1;
    }
    // The log panel shows its lines once per frame: the last ones now.
    body.logA_->flush();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    std::printf("window with %d controllers: %d x %d, at least %d x %d\n",
                int(body.padsLayout_->count()), body.width(), body.height(), body.minimumWidth(),
                body.minimumHeight());
    std::fflush(stdout);
    waitUntil([] { return false; }, holdSeconds * 1000);

    // The picture shows the panels whole, as on a screen tall enough: the window made taller by
    // what the panels' area lacks, as far as the screen goes.
    const int lacking
        = body.padsWidget_->sizeHint().height() - body.padsArea_->viewport()->height();
    const int screenHeight = body.screen()->availableGeometry().height();
    body.resize(body.width(), std::clamp(body.height() + lacking, body.height(), screenHeight));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();

    const QPixmap picture = body.grab();
    if (!picture.save(output, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s: %d x %d\n", qPrintable(output), picture.width(), picture.height());
    for (const QByteArray &line : server.messageLines())
        std::printf("  server got: %s\n", line.constData());
    return 0;
}
