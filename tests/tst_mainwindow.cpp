// The main window at its default size with controllers connected, as a user with a laptop screen
// meets it: the window stays small enough for the screen, the log panel stays in view with whole
// lines, and every controller's panel can be brought into view.
#include "app/configstore.h"
#include "mapping/body.h"
#include "tests/serverconfig.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <memory>
#include <vector>

namespace {

// Lets the window take in what changed (new panels, new log lines) and lay itself out, as the
// event loop does before it paints.
void settle()
{
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The log lines the log panel shows whole. The empty line below the last one, where the next
// one goes, is not one of them.
int wholeLogLines(const LogArea &logArea)
{
    const QPlainTextEdit *display = logArea.LogDisp;
    const QRect view = display->viewport()->rect();
    int whole = 0;
    for (QTextBlock block = display->document()->begin(); block.isValid(); block = block.next()) {
        if (!block.text().isEmpty() && view.contains(display->cursorRect(QTextCursor(block))))
            ++whole;
    }
    return whole;
}

// The log's room: the whole lines that the log panel shows from the top of a log longer than
// that. At its end a log rests at its scroll bar's maximum or one line short of it, and shows one
// whole line more or less, depending on whether a line or a new size came last.
int logRoom(const LogArea &logArea)
{
    QScrollBar *bar = logArea.LogDisp->verticalScrollBar();
    const int was = bar->value();
    bar->setValue(bar->minimum());
    const int room = wholeLogLines(logArea);
    bar->setValue(was);
    return room;
}

// Scrolls every scroll area that holds `widget` so that it comes into view, innermost first, as
// a user scrolls down to it.
void scrollTo(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(widget);
    }
    settle();
}

// Whether nothing of `widget` is cut off: not by a scroll area's edge, nor by the window's.
bool wholeInView(const QWidget *widget)
{
    if (!widget->isVisible())
        return false;
    const QWidget *window = widget->window();
    const QRect whole(widget->mapTo(window, QPoint()), widget->size());
    QRect shown = whole;
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint()), w->size());
    return shown == whole;
}

// What a screen reader is offered below `iface`: "name | description" of every shown object.
void readShown(QAccessibleInterface *iface, QStringList &seen, int depth = 0)
{
    if (!iface || depth > 40 || iface->state().invisible)
        return;
    const QString name = iface->text(QAccessible::Name);
    if (!name.isEmpty())
        seen.append(name + QStringLiteral(" | ") + iface->text(QAccessible::Description));
    for (int i = 0; i < iface->childCount(); ++i)
        readShown(iface->child(i), seen, depth + 1);
}

QStringList shownToAScreenReader(QWidget &window)
{
    QStringList seen;
    readShown(QAccessible::queryAccessibleInterface(&window), seen);
    return seen;
}

// The captions of the controllers' panels, top to bottom.
QStringList captions(const Body &body)
{
    QStringList texts;
    for (int i = 0; i < body.padsLayout_->count(); ++i) {
        if (const auto *caption = body.padsLayout_->itemAt(i)->widget()->findChild<QLabel *>())
            texts.append(caption->text());
    }
    return texts;
}

// The shown labels of the controllers' area that are not on a controller's panel.
QStringList areaLines(const Body &body)
{
    QStringList texts;
    for (const QLabel *label :
         body.padsWidget_->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
        if (label->isVisible())
            texts.append(label->text());
    }
    return texts;
}

} // namespace

class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fitsWithControllers_data();
    void fitsWithControllers();
    void unpluggedPanelLeavesItsRoomToTheLog();
    void controllersAreaSaysWhatIsConnected();

private:
    // Logs more lines than the log panel can show at the window's height, and shows them: its
    // room is then full, whenever the lines of the start-up come.
    void fillLog();

    QTemporaryDir dir_;
    std::unique_ptr<StarsServer> server_;
    // The example configuration, pointed at the server, shown at the size it opens with.
    std::unique_ptr<Body> body_;
};

void tst_MainWindow::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
    QVERIFY(dir_.isValid());
}

void tst_MainWindow::init()
{
    server_ = std::make_unique<StarsServer>();
    QVERIFY(server_->listen());
    QFile example(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    const QString path = dir_.filePath(QStringLiteral("config.cfg"));
    QFile config(path);
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(example.readAll());
    config.write(serverConfigLines(server_->port(), dir_.filePath(QStringLiteral("Vexlor.key"))));
    config.close();
    ConfigStore store;
    QVERIFY(store.read(path));

    body_ = std::make_unique<Body>(store);
    body_->show();
    QVERIFY(QTest::qWaitForWindowExposed(body_.get()));
}

void tst_MainWindow::cleanup()
{
    body_.reset();
    server_.reset();
}

void tst_MainWindow::fillLog()
{
    for (int line = 1; line <= 100; ++line)
        emit body_->log(QStringLiteral("line %1").arg(line));
    body_->logA_->flush();
    settle();
}

void tst_MainWindow::fitsWithControllers_data()
{
    QTest::addColumn<int>("controllers");
    // A full controller's panel is taller than the window; a small one's fits beside the log.
    QTest::addColumn<bool>("small");

    QTest::newRow("no controller: the log takes the room") << 0 << false;
    QTest::newRow("one small controller: the panel whole, the log takes the rest") << 1 << true;
    QTest::newRow("two full controllers") << 2 << false;
    QTest::newRow("four full controllers") << 4 << false;
}

void tst_MainWindow::fitsWithControllers()
{
    QFETCH(int, controllers);
    QFETCH(bool, small);
    Body &body = *body_;

    std::vector<std::unique_ptr<VirtualGamepad>> pads;
    for (int i = 0; i < controllers; ++i) {
        VirtualGamepad::Shape shape;
        shape.name = QStringLiteral("Pad %1").arg(i + 1);
        if (small) {
            shape.axes = {0, 1};
            shape.buttons = {0, 1, 2, 3};
        }
        pads.push_back(std::make_unique<VirtualGamepad>(shape));
        QVERIFY(pads.back()->isAttached());
        // One at a time, so that the panels come in a known order.
        QTRY_COMPARE(body.padsLayout_->count(), i + 1);
    }
    fillLog();

    // A 1366 x 768 screen, less a task bar and the window's title, still holds it.
    QVERIFY2(body.minimumSizeHint().height() <= 600,
             qPrintable(QString::number(body.minimumSizeHint().height())));
    QVERIFY2(body.minimumHeight() <= 600, qPrintable(QString::number(body.minimumHeight())));
    QCOMPARE(body.size(), QSize(648, 632));

    QList<QWidget *> panels;
    for (int i = 0; i < body.padsLayout_->count(); ++i)
        panels.append(body.padsLayout_->itemAt(i)->widget());
    QCOMPARE(panels.size(), controllers);
    if (small)
        QVERIFY(wholeInView(panels.constFirst()));
    // Panels shorter than the room leave the rest to the log, not to a blank space above it.
    if (controllers == 0 || small) {
        const int logLines = wholeLogLines(*body.logA_);
        QVERIFY2(logLines >= 12, qPrintable(QStringLiteral("%1 whole log lines").arg(logLines)));
    }

    // At the size it opens with, and made as small as it goes.
    for (const int height : {632, 0}) {
        body.resize(648, height);
        settle();
        const QString size = QStringLiteral("%1 x %2").arg(body.width()).arg(body.height());
        const int logLines = wholeLogLines(*body.logA_);
        QVERIFY2(logLines >= 6,
                 qPrintable(QStringLiteral("%1: %2 whole log lines").arg(size).arg(logLines)));
        // Bottom up, so that each scroll is one the user makes.
        for (qsizetype i = panels.size() - 1; i >= 0; --i) {
            auto *caption = panels.at(i)->findChild<QLabel *>();
            QVERIFY(caption);
            QVERIFY2(caption->text().contains(QStringLiteral("Pad %1").arg(i + 1)),
                     qPrintable(caption->text()));
            scrollTo(caption);
            QVERIFY2(wholeInView(caption),
                     qPrintable(size + QStringLiteral(": ") + caption->text()));
            // Scrolling the panels never pushes the log out of view.
            QVERIFY2(wholeInView(body.logA_->LogDisp->viewport()), qPrintable(size));
        }
    }
}

void tst_MainWindow::unpluggedPanelLeavesItsRoomToTheLog()
{
    fillLog();
    // The strips above the log settle after its lines came, and may leave the view a step short
    // of the end; the next line takes it there, and so does this.
    QScrollBar *bar = body_->logA_->LogDisp->verticalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    const QWidget *logView = body_->logA_->LogDisp->viewport();
    const int aloneHeight = logView->height();
    const int alone = logRoom(*body_->logA_);
    VirtualGamepad pad;
    QVERIFY(pad.isAttached());
    QTRY_COMPARE(body_->padsLayout_->count(), 1);
    settle();
    // A full panel takes every line the log can give.
    const int withPanel = logRoom(*body_->logA_);
    QVERIFY2(withPanel < alone,
             qPrintable(QStringLiteral("%1 whole log lines with the panel, %2 without")
                            .arg(withPanel)
                            .arg(alone)));

    QVERIFY(pad.detach());
    QTRY_COMPARE(body_->padsLayout_->count(), 0);
    settle();
    QCOMPARE(logView->height(), aloneHeight);
    const int back = logRoom(*body_->logA_);
    QVERIFY2(
        back == alone,
        qPrintable(
            QStringLiteral("%1 whole log lines after the unplug, %2 before").arg(back).arg(alone)));
}

// With no controller one line says so, to the eye and to a screen reader; each panel's caption
// names the id its CONTROLLER line gave it; the line comes back when the last one is unplugged.
void tst_MainWindow::controllersAreaSaysWhatIsConnected()
{
    const QString none = QStringLiteral("No controller connected: plug one in (USB or Bluetooth).");
    const auto saysNone = [this] {
        const QStringList seen = shownToAScreenReader(*body_);
        return std::any_of(seen.cbegin(), seen.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String("No controller connected | Plug a game "
                                                 "controller in"))
                && line.contains(QLatin1String("CONTROLLER"));
        });
    };
    const auto readerSees
        = [this](const QString &name) { return shownToAScreenReader(*body_).filter(name).size(); };
    settle();
    QCOMPARE(areaLines(*body_), QStringList {none});
    QVERIFY(saysNone());

    VirtualGamepad::Shape shape;
    shape.name = QStringLiteral("Pad A");
    VirtualGamepad first(shape);
    QVERIFY(first.isAttached());
    QTRY_COMPARE(body_->padsLayout_->count(), 1);
    settle();
    QCOMPARE(areaLines(*body_), QStringList {});
    QVERIFY(!saysNone());
    QCOMPARE(captions(*body_).size(), 1);
    QVERIFY2(captions(*body_).constFirst().startsWith(QLatin1String("CTRL3 (Pad A : ")),
             qPrintable(captions(*body_).constFirst()));
    QCOMPARE(readerSees(QStringLiteral("Controller CTRL3: Pad A |")), 1);

    shape.name = QStringLiteral("Pad B");
    VirtualGamepad second(shape);
    QVERIFY(second.isAttached());
    QTRY_COMPARE(body_->padsLayout_->count(), 2);
    settle();
    QVERIFY2(captions(*body_).at(1).startsWith(QLatin1String("CTRL4 (Pad B : ")),
             qPrintable(captions(*body_).at(1)));
    QCOMPARE(readerSees(QStringLiteral("Controller CTRL4: Pad B |")), 1);

    QVERIFY(first.detach());
    QTRY_COMPARE(body_->padsLayout_->count(), 1);
    settle();
    QCOMPARE(areaLines(*body_), QStringList {});
    QVERIFY(!saysNone());
    QCOMPARE(readerSees(QStringLiteral("Controller CTRL3:")), 0);
    QCOMPARE(readerSees(QStringLiteral("Controller CTRL4: Pad B |")), 1);

    QVERIFY(second.detach());
    QTRY_COMPARE(body_->padsLayout_->count(), 0);
    settle();
    QCOMPARE(areaLines(*body_), QStringList {none});
    QVERIFY(saysNone());
}

QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
