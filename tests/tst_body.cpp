// The whole program in one process: the example configuration, the real main window, SDL's
// virtual controllers and a STARS-like server on the loopback address.
#include "app/configstore.h"
#include "mapping/tablewindow.h"
#include "stars/stars.h"
#include "tests/bodyfixture.h"
#include "tests/messagecapture.h"
#include "tests/virtualgamepad.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <SDL3/SDL.h>
#include <memory>

// Runs a helper and ends the test when one of the helper's checks failed: a test whose start
// failed (no log-in, no controller, no line at the server) stops at once instead of waiting out
// every later check.
#define STEP(call)                                                                                 \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace {

// SDL gamepad indices of the elements the example configuration names.
constexpr int buttonA = 0; // B_A
// Button indices follow SDL's own numbering, which has gaps here because the test names only the
// buttons it presses. The comment on each line gives the name the configuration's BUTTON and
// ASSIGN lines use for the same element, so a press in a test can be matched to its assignment.
constexpr int buttonB = 1; // B_B
constexpr int buttonX = 2; // B_X
constexpr int buttonY = 3; // B_Y
constexpr int buttonBack = 4; // B_SEL
constexpr int buttonStart = 6; // B_STA
constexpr int leftShoulder = 9; // B_LS
constexpr int rightShoulder = 10; // B_RS
constexpr int dpadUp = 11; // B_U
// Axes are numbered apart from buttons: 5 is an axis here, while elementWithoutButtonLine_data()
// uses 5 for the guide button. That is why shown() and waitShown() take an axis flag next to the
// index.
constexpr int rightTrigger = 5; // A_RT

// Three key lines, counted from 0. clientLinesReachTheLog() has the server send the challenge 4
// and expects the middle key back, index 1, which is 4 modulo 3. Adding or removing a line changes
// which key answers a given challenge.
const QByteArray keys = "k0\nsecret-key-1\nk2\n";

// Comparing the complete list checks the number and the order of the lines along with their text,
// so a repeated or unexpected command fails a test as surely as a missing one.
QByteArrayList lines(const QList<QByteArray> &received)
{
    return QByteArrayList(received.cbegin(), received.cend());
}

} // namespace

// Most tests follow one path: start the window against the test server, plug in a virtual
// controller, wait for its panel, press something, then look at the lines the server received and
// at the log. Where a test claims that nothing was sent, it ends with sentinel(), because the
// absence of a line can only be judged once a later command has arrived.
class tst_Body : public BodyFixture
{
    Q_OBJECT

public:
    tst_Body();

private slots:
    void initTestCase();
    // Qt Test calls init() before each test function and cleanup() after it, and does so again for
    // each data row. Each run therefore starts with its own server, and options set on server_ do
    // not carry over to the next run.
    void init();
    void cleanup();

    void startsWithoutConfiguration();
    void formAsTheUserSeesIt();
    void tableButtonsShowWindows();
    void closingClosesEverything();
    void quitRequestFinishes();
    void panelsInRowsOfTheirOwn();
    void clientLinesReachTheLog();
    void logFileKeepsTheSession();
    void failedSdlStartIsLogged();
    void answersRequestsOnceLoggedIn();

    void pressSendsReleaseDoesNot();
    void activeSetDecides();
    void heldButtonThenTrigger();
    void triggerThenHeldButtonFiresNothing();
    void switchingSetsChangesLaterPresses();
    void axisAboveThresholdFiresAtEveryChange();
    void internalCommandEarlierInDispatch();
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs the test once per
    // row. Renaming one of the two without the other breaks the pairing, and QFETCH then finds no
    // data.
    void internalCommands_data();
    void internalCommands();
    void sameTriggerFiresEveryHoldingAssignment();
    void commandsOfOnePollLeaveTogether();
    void twoControllers();
    void elementWithoutButtonLine_data();
    void elementWithoutButtonLine();
    void loggedOutCommandIsLoggedNotWritten();
    void nodeThatIsDownIsSaidInRed();

    void unsentCommandsMarked_data();
    void unsentCommandsMarked();
    void reconnectsWhenTheServerComes();
    void reconnectKey_data();
    void reconnectKey();
    void releaseFiresWhenControllerIsLost();

    void setStripAtStart_data();
    void setStripAtStart();
    void setStripFollowsInternalCommands();
    void configurationTextShownAsWritten_data();
    void configurationTextShownAsWritten();

private:
    // A main window built from the example configuration, pointed at the test server.
    void startExample(const QByteArray &extraLines = QByteArray(), LogIn logIn = LogIn::Wait);
    // The log panel shows lines at its next frame; what was logged so far is shown first.
    [[nodiscard]] QString logText() const
    {
        body_->logA_->flush();
        return body_->logA_->LogDisp->toPlainText();
    }
    [[nodiscard]] QStringList logMessages() const;
    [[nodiscard]] QList<QFrame *> panels() const;
    // The value a controller's panel shows for one of its buttons or axes (by SDL index).
    [[nodiscard]] QString shown(int panel, bool axis, int index) const;
    // Waits until the pump has taken a state of the controller (its panel shows it).
    [[nodiscard]] bool waitShown(int panel, bool axis, int index, const QString &value) const;
    // Presses and releases B_Y ("Shutter Out" on CTRL3) and waits for its line: everything the
    // pump took before has then been dispatched. `panel` and `line` name another controller's
    // panel and the line its own B_Y assignment sends.
    void sentinel(VirtualGamepad &pad, int panel = 0,
                  const QByteArray &line = "Vexlor>Shutter SetValue 0");
    // The set strip as the user sees it: each set's name, followed by "*" when it is shown
    // filled (active); empty when the strip is not shown.
    [[nodiscard]] QString setMarks() const;
    // Gives the caller ownership of the controller, or null when it could not be attached or its
    // panel did not appear within five seconds. Callers check for null before use and keep the
    // pointer in a local variable for as long as the test needs the controller.
    [[nodiscard]] std::unique_ptr<VirtualGamepad> plugIn(const QString &name, int panelsBefore);
};

tst_Body::tst_Body()
    : BodyFixture(keys)
{
}

void tst_Body::initTestCase()
{
    prepare();
}

void tst_Body::init()
{
    startServer();
}

void tst_Body::cleanup()
{
    // Qt Test also calls cleanup() after a failed test, so a test may return early from any check
    // without tearing down the window or the server itself.
    stopWindowAndServer();
}

void tst_Body::startExample(const QByteArray &extraLines, LogIn logIn)
{
    // VEXLOR_EXAMPLES is a string literal set by the build and is joined to the file name at
    // compile time. The shipped example is read as it stands, so a change to it can alter the
    // results of the tests that use it.
    QFile example(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    // The added newline keeps the first extra line apart from the last line of the example, even
    // if that file ends without one. A failed check returns from this helper only, which is why
    // callers wrap the call in STEP as well.
    STEP(startBody(example.readAll() + "\n" + extraLines, logIn));
}

QStringList tst_Body::logMessages() const
{
    // Drops what stands before the first ": " on each line and keeps everything after it, later
    // separators included: "T: Stars: Motor Go 1" becomes "Stars: Motor Go 1". This lets tests
    // compare whole messages without knowing the prefix the panel puts in front.
    QStringList messages;
    for (const QString &line : logText().split(u'\n', Qt::SkipEmptyParts))
        messages.append(line.section(QStringLiteral(": "), 1));
    return messages;
}

QList<QFrame *> tst_Body::panels() const
{
    // Frames come back in the layout's index order, which the tests use as the panel number.
    // Spacers and nested layouts have no widget and are skipped. QLabel derives from QFrame, so a
    // label placed directly in this layout would be counted as a panel.
    QList<QFrame *> frames;
    for (int i = 0; i < body_->padsLayout_->count(); ++i) {
        if (auto *frame = qobject_cast<QFrame *>(body_->padsLayout_->itemAt(i)->widget()))
            frames.append(frame);
    }
    return frames;
}

QString tst_Body::shown(int panel, bool axis, int index) const
{
    const QList<QFrame *> frames = panels();
    // A panel that does not exist yields an empty string instead of a failure, so waitShown() can
    // start waiting before the panel is there.
    if (panel >= frames.size())
        return QString();
    auto *outer = qobject_cast<QGridLayout *>(frames.at(panel)->layout());
    // In column 0 of a panel's grid, row 1 holds the axes and row 2 the buttons. Within either
    // section the row is the SDL index and column 2 the value, so shown(0, false, 3) reads the
    // cell at row 3, column 2 of the first panel's button section. A change to the panel's grid
    // has to be followed here.
    QWidget *section = outer ? outer->itemAtPosition(axis ? 1 : 2, 0)->widget() : nullptr;
    auto *grid = section ? qobject_cast<QGridLayout *>(section->layout()) : nullptr;
    QLayoutItem *cell = grid ? grid->itemAtPosition(index, 2) : nullptr;
    auto *label = cell ? qobject_cast<QLabel *>(cell->widget()) : nullptr;
    return label ? label->text() : QString();
}

bool tst_Body::waitShown(int panel, bool axis, int index, const QString &value) const
{
    // qWaitFor() keeps the event loop running, so polls and panel updates go on during the wait.
    // The label is looked up anew at each try, which makes it harmless if a panel appears or is
    // replaced meanwhile. After five seconds the result is false, which callers must check.
    return QTest::qWaitFor([&] { return shown(panel, axis, index) == value; }, 5000);
}

void tst_Body::sentinel(VirtualGamepad &pad, int panel, const QByteArray &line)
{
    // Counting first allows several sentinels in one test: with one such line already received,
    // the check below waits for the second. B_Y must be up on entry, as pressing a button that is
    // already down is no change.
    const qsizetype before = server_->messageLines().count(line);
    QVERIFY(pad.setButton(buttonY, true));
    QTRY_COMPARE(server_->messageLines().count(line), before + 1);
    // The lines arrive in the order they were sent, so with the sentinel last, whatever earlier
    // input caused is already in the list, and the caller can compare the whole list at once.
    QCOMPARE(server_->messageLines().constLast(), line);
    // The line leaves at the press, the panel shows it at its next frame: a panel still showing
    // "0" would make the wait for the release below pass before the pump took the release, and
    // the next press, set before the next poll, would be no change to SDL.
    QVERIFY(waitShown(panel, false, buttonY, QStringLiteral("1")));
    QVERIFY(pad.setButton(buttonY, false));
    QVERIFY(waitShown(panel, false, buttonY, QStringLiteral("0")));
}

QString tst_Body::setMarks() const
{
    // A hidden frame and a strip without sets both give an empty string, which is what the "no
    // sets" row of setStripAtStart() expects.
    if (!body_->controlFrame_->isVisible())
        return QString();
    QLayout *row = body_->setStrip_->layout();
    QStringList marks;
    QLabel *caption = nullptr;
    for (int i = 0; row && i < row->count(); ++i) {
        auto *label = qobject_cast<QLabel *>(row->itemAt(i)->widget());
        if (!label || !label->isVisible())
            continue;
        // The first visible label is the strip's caption. It is left out of the result, but its
        // background is kept as the measure of "not filled" for the labels that follow.
        if (!caption) {
            caption = label;
            continue;
        }
        // Filled means drawn in another colour than the strip's own, unfilled caption.
        const QColor plain = caption->grab().toImage().pixelColor(0, 0);
        // The state is judged by a painted pixel rather than by a property of the label, so the
        // test fails if a set is active inside the program but not drawn as such. Only the corner
        // pixel is compared, so it has to show the label's background.
        const bool filled = label->grab().toImage().pixelColor(0, 0) != plain;
        marks.append(label->text() + (filled ? QStringLiteral("*") : QString()));
    }
    // With the first of two sets active the result reads "2AxSET* 4AxSET". Names are joined by a
    // single space, so a set name containing a space could not be told apart from two names.
    return marks.join(u' ');
}

std::unique_ptr<VirtualGamepad> tst_Body::plugIn(const QString &name, int panelsBefore)
{
    auto pad = std::make_unique<VirtualGamepad>(name);
    if (!pad->isAttached())
        return nullptr;
    // The count must be exactly one more than before, so panelsBefore has to match the panels
    // shown at the time of the call. Waiting for the panel also ensures that the window has taken
    // note of the controller before the test presses anything on it.
    if (!QTest::qWaitFor([&] { return panels().size() == panelsBefore + 1; }, 5000))
        return nullptr;
    return pad;
}

void tst_Body::startsWithoutConfiguration()
{
    // The window is built straight from an empty store, without startBody(), so no test settings
    // hide the defaults the form falls back on.
    ConfigStore empty;
    body_ = std::make_unique<Body>(empty);
    QCOMPARE(body_->stars_->nameOnStarsLE->text(), QStringLiteral("Vexlor"));
    QCOMPARE(body_->stars_->keyFileLE->text(), QStringLiteral("Vexlor.key"));
    QCOMPARE(body_->stars_->hostLE->text(), QStringLiteral("localhost"));
    QCOMPARE(body_->stars_->portLE->text(), QStringLiteral("6057"));

    // Every table window lists only its header row.
    const QList<QPushButton *> buttons
        = {body_->ShowActions, body_->ShowActionSets, body_->ShowControllers, body_->ShowAButtons,
           body_->ShowAssigns};
    for (QPushButton *button : buttons) {
        button->click();
        // The buttons give no access to the windows they open, so the visible table windows are
        // searched among the application's top-level widgets. Windows from earlier clicks stay
        // open and are checked again in each round.
        const QList<TableWindow *> shownWindows = [] {
            QList<TableWindow *> list;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *t = qobject_cast<TableWindow *>(w); t && t->isVisible())
                    list.append(t);
            }
            return list;
        }();
        // Without this check a button that opens nothing would pass on the first round, as the
        // loop below would have no window to look at.
        QVERIFY(!shownWindows.isEmpty());
        for (const TableWindow *t : shownWindows)
            QCOMPARE(t->entryCount(), 0);
    }

    // Controllers are still polled: an unmatched one is shown as such.
    const auto pad = plugIn(QStringLiteral("Lone Pad"), 0);
    QVERIFY(pad);
    QVERIFY(logText().contains(QStringLiteral("Controller [Lone Pad] Connected")));
    // The first label found inside a panel is its caption, which carries the matched controller id
    // or, as here, "No Match" followed by the controller's name.
    const QString caption = panels().constFirst()->findChild<QLabel *>()->text();
    QVERIFY2(caption.startsWith(QLatin1String("No Match (Lone Pad : ")), qPrintable(caption));
}

// From the first line on: the file holds what the log panel shows, each line as it was logged.
void tst_Body::logFileKeepsTheSession()
{
    // The path has a space in it and two folder levels that this test does not create itself. It
    // therefore needs the quotes in the LOG_FILE line and covers the creation of missing folders
    // too.
    const QString folder = dir_.filePath(QStringLiteral("session logs/day"));
    // The %1 in the name is filled in by the program, so the file is found by the pattern
    // run-*.log below. "Colour red" is an unknown key put there on purpose: it causes the one
    // problem that the second and third log lines must report.
    STEP(startExample("LOG_FILE \"" + folder.toUtf8() + "/run-%1.log\"\nColour red\n"));
    QVERIFY(!body_->logA_->LogFileFrame->isVisible());

    const QDir logs(QDir(dir_.path()).filePath(QStringLiteral("session logs/day")));
    const QStringList files = logs.entryList({QStringLiteral("run-*.log")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString name = logs.filePath(files.constFirst());
    // The panel is read before the file. Lines logged between the two reads can only make the file
    // longer, hence the check for at least as many lines and the comparison of just the first
    // part.
    const QStringList shown = logText().split(u'\n', Qt::SkipEmptyParts);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList kept = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(kept.size() >= shown.size(), qPrintable(kept.join(u'\n')));
    QCOMPARE(kept.mid(0, shown.size()), shown);
    QCOMPARE(kept.constFirst().section(QStringLiteral(": "), 1),
             QStringLiteral("Log kept in %1").arg(name));
    QVERIFY2(kept.at(1).endsWith(QLatin1String("config.cfg: 1 problem")), qPrintable(kept.at(1)));
    QVERIFY(kept.at(2).endsWith(QLatin1String("unknown key \"Colour\"")));
    // The log-in depends on the network and has no fixed place among the lines, so it is searched
    // for instead of being expected at an index.
    QVERIFY(std::any_of(kept.cbegin(), kept.cend(), [](const QString &line) {
        return line.endsWith(QLatin1String(": Connected To Stars"));
    }));
}

void tst_Body::formAsTheUserSeesIt()
{
    STEP(startExample({}, LogIn::DontWait));
    QCOMPARE(body_->windowTitle(), QStringLiteral("Vexlor"));
    QCOMPARE(body_->size(), QSize(648, 632));
    QCOMPARE(body_->ShowActions->text(), QStringLiteral("Actions"));
    QCOMPARE(body_->ShowActionSets->text(), QStringLiteral("Action Sets"));
    QCOMPARE(body_->ShowControllers->text(), QStringLiteral("Controllers"));
    QCOMPARE(body_->ShowAButtons->text(), QStringLiteral("Buttons"));
    QCOMPARE(body_->ShowAssigns->text(), QStringLiteral("Assigns"));
    QVERIFY(!body_->ShowActions->isCheckable());

    // Top to bottom: an empty strip, the client strip, the buttons, the panels, the log.
    const auto rowOf = [this](QWidget *w) { return body_->bodyLayout->indexOf(w); };
    // indexOf() gives -1 for a widget that is not placed directly in this layout, so these checks
    // cover where the widgets belong as well as their order.
    QCOMPARE(rowOf(body_->controlFrame_), 0);
    QCOMPARE(rowOf(body_->stars_), 1);
    QCOMPARE(rowOf(body_->frame), 2);
    QCOMPARE(body_->padsSplitter_->indexOf(body_->padsArea_), 0);
    QCOMPARE(body_->padsSplitter_->indexOf(body_->logA_), 1);
    // The form shows the address from the configuration; startsWithoutConfiguration() sees
    // "localhost" in the same field when none is given.
    QCOMPARE(body_->stars_->hostLE->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(body_->stars_->nameOnStarsLE->text(), QStringLiteral("Vexlor"));

    // The log panel keeps only its Keep at End switch.
    QVERIFY(body_->logA_->KeepAtEnd->isVisible());
    QVERIFY(!body_->logA_->Verbose->isVisible());
    QVERIFY(!body_->logA_->LogFileFrame->isVisible());
    QVERIFY(!body_->logA_->IsWriteTo->isChecked());
}

void tst_Body::tableButtonsShowWindows()
{
    STEP(startExample({}, LogIn::DontWait));
    const QList<QPair<QPushButton *, QString>> buttons
        = {{body_->ShowActions, QStringLiteral("Actions")},
           {body_->ShowActionSets, QStringLiteral("Action Sets")},
           {body_->ShowControllers, QStringLiteral("Controllers")},
           {body_->ShowAButtons, QStringLiteral("Buttons")},
           {body_->ShowAssigns, QStringLiteral("Assigns")}};
    // Hidden windows are found too, because topLevelWidgets() lists them as well. The test relies
    // on this to get hold of each window before its button is first clicked.
    const auto windowTitled = [](const QString &title) -> TableWindow * {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<TableWindow *>(w); t && t->windowTitle() == title)
                return t;
        }
        return nullptr;
    };
    // Rows the example configuration yields for each table, in the same order as the buttons
    // above. The header row is not counted. Adding an action or an assignment to the example means
    // raising the number here.
    const QList<int> entries = {26, 2, 2, 18, 14};

    for (int i = 0; i < buttons.size(); ++i) {
        TableWindow *window = windowTitled(buttons.at(i).second);
        QVERIFY2(window, qPrintable(buttons.at(i).second));
        QVERIFY(!window->isVisible());
        // Without a parent widget the table is a window of its own: it does not stay on top of the
        // main window, and closing the main window does not take it along.
        // closingClosesEverything() covers that second point.
        QVERIFY(!window->parentWidget());
        QCOMPARE(window->entryCount(), entries.at(i));

        buttons.at(i).first->click();
        QVERIFY(window->isVisible());
        // A second click must leave the window open instead of toggling it. After close() the same
        // object is shown again, so closing must hide the window and not delete it; otherwise the
        // pointer used here would dangle.
        buttons.at(i).first->click();
        QVERIFY(window->isVisible());
        window->close();
        QVERIFY(!window->isVisible());
        buttons.at(i).first->click();
        QVERIFY(window->isVisible());
    }
    // The set window shows the default set switched on at start.
    TableWindow *sets = windowTitled(QStringLiteral("Action Sets"));
    // Row 0 is the header, so the first set is in row 1. Column 0 holds the name and column 1 the
    // state as "1" or "0".
    QCOMPARE(sets->cellText(1, 0), QStringLiteral("2AxSET"));
    QCOMPARE(sets->cellText(1, 1), QStringLiteral("1"));
    QCOMPARE(sets->cellText(2, 1), QStringLiteral("0"));
}

void tst_Body::closingClosesEverything()
{
    STEP(startExample({}, LogIn::DontWait));
    QSignalSpy finishing(body_.get(), &Body::finishing);
    // The table windows have no parent, so nothing in Qt closes them together with the main
    // window. The test connects finishing() to closeAllWindows() to have them follow.
    connect(body_.get(), &Body::finishing, qApp, &QApplication::closeAllWindows);
    body_->ShowActions->click();
    body_->ShowAssigns->click();

    QVERIFY(body_->close());
    // closeAllWindows() is called as a result of the close, and it may reach the main window
    // again. A count of one shows that finishing is still announced a single time.
    QCOMPARE(finishing.count(), 1);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(), qPrintable(w->windowTitle()));
}

void tst_Body::quitRequestFinishes()
{
    STEP(startExample({}, LogIn::DontWait));
    QSignalSpy finishing(body_.get(), &Body::finishing);
    // The event is zeroed before its type is set, so no field reaches SDL uninitialised.
    // SDL_PushEvent() merely queues it: the signal comes when the window's own polling takes it
    // out, which is why the test then waits with the event loop running.
    SDL_Event event {};
    event.type = SDL_EVENT_QUIT;
    QVERIFY(SDL_PushEvent(&event));
    QVERIFY(finishing.wait());
}

void tst_Body::panelsInRowsOfTheirOwn()
{
    STEP(startExample({}, LogIn::DontWait));
    auto first = plugIn(QStringLiteral("First Pad"), 0);
    QVERIFY(first);
    auto second = plugIn(QStringLiteral("Second Pad"), 1);
    QVERIFY(second);

    const auto rowOf = [this](QFrame *panel) {
        // getItemPosition() reports through its pointer arguments. The row starts at -1, so a
        // panel missing from the layout would not pass for one in row 0.
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        body_->padsLayout_->getItemPosition(body_->padsLayout_->indexOf(panel), &row, &column,
                                            &rowSpan, &columnSpan);
        return row;
    };
    QList<QFrame *> shownPanels = panels();
    QVERIFY(shownPanels.at(0)->findChild<QLabel *>()->text().startsWith(
        QLatin1String("CTRL3 (First Pad : ")));
    QVERIFY(shownPanels.at(1)->findChild<QLabel *>()->text().startsWith(
        QLatin1String("CTRL4 (Second Pad : ")));
    QVERIFY(rowOf(shownPanels.at(0)) < rowOf(shownPanels.at(1)));

    // Unplugging the first controller frees CTRL3 while CTRL4 stays in use. The next controller
    // takes the free id, yet its panel goes below the remaining one, so the order of the panels is
    // the order of arrival and not that of the ids.
    QVERIFY(first->detach());
    QTRY_COMPARE(panels().size(), 1);
    QTRY_VERIFY(logText().contains(QLatin1String("] : Controller Disconnected")));
    auto third = plugIn(QStringLiteral("Third Pad"), 1);
    QVERIFY(third);
    // The list has to be fetched again, because the old one still holds the pointer to the panel
    // that was just removed.
    shownPanels = panels();
    QVERIFY(shownPanels.at(1)->findChild<QLabel *>()->text().startsWith(
        QLatin1String("CTRL3 (Third Pad : ")));
    QVERIFY(rowOf(shownPanels.at(0)) < rowOf(shownPanels.at(1)));
}

void tst_Body::clientLinesReachTheLog()
{
    const QString missing = dir_.filePath(QStringLiteral("missing.key"));
    // The third argument names a key file that does not exist, so the client can connect but has
    // nothing to answer the challenge with.
    STEP(startBody({}, LogIn::DontWait, missing));
    QTRY_VERIFY(logText().contains(QLatin1String("I have no key to exchange with Stars.")));
    QVERIFY(logText().contains(QStringLiteral("Can't open key file [%1]").arg(missing)));
    QVERIFY(!body_->stars_->client()->isConnected());

    // With the key, the log-in shows up too, and the key itself never does.
    body_.reset();
    // With a fixed challenge the expected key is known, and the test can check both sides: the
    // server must receive the key in full, while the log shows only that a key is being sent.
    server_->setChallenge("4");
    STEP(startExample());
    QTRY_VERIFY(logText().contains(QLatin1String("Connected To Stars")));
    QVERIFY(logText().contains(QLatin1String("sending key [Vexlor][")));
    QVERIFY(!logText().contains(QLatin1String("secret-key-1")));
    QVERIFY(server_->receivedLines().contains("Vexlor secret-key-1"));
}

// Without SDL the window still comes up and logs in; the log says in red why no controller will
// ever show.
void tst_Body::failedSdlStartIsLogged()
{
    // The replacement has to be in place before the window is built, as that is when SDL is
    // started. SDL_SetError() stores the text and returns false, so this one expression both
    // supplies the message and reports the failure.
    SDL3c::setInitialiser([] { return SDL_SetError("gamepad subsystem unavailable"); });
    // The initialiser is shared by the whole process. The guard puts the normal one back even if a
    // check below returns early; without it the tests that follow would see no controllers.
    const auto restore = qScopeGuard([] { SDL3c::setInitialiser(nullptr); });
    STEP(startExample());
    const QString said = QStringLiteral(
        "SDL could not be started, no controller will be seen: gamepad subsystem unavailable");
    QCOMPARE(logMessages().count(said), 1);
    body_->logA_->flush();
    // find() returns a cursor with the match selected, or a null cursor if there is none.
    // charFormat() then describes the character before the cursor's position, which is the last
    // one of the message, so the colour read is that of the text itself.
    const QTextCursor found = body_->logA_->LogDisp->document()->find(said);
    QVERIFY(!found.isNull());
    QCOMPARE(found.charFormat().foreground().color(), QColor(255, 0, 0));
}

void tst_Body::answersRequestsOnceLoggedIn()
{
    STEP(startExample());
    // Lines have the form "sender>receiver text", and a reply repeats the command with "@" in
    // front. The request has to come after the log-in, which startExample() waits for by default.
    server_->sendLine("Term1>Vexlor Hello");
    QTRY_VERIFY(server_->messageLines().contains(
        "Vexlor>Term1 @Hello Hello! I am Vexlor. Nice to meet you!"));
}

void tst_Body::pressSendsReleaseDoesNot()
{
    STEP(startExample());
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    QVERIFY(pad->setButton(buttonX, true));
    QTRY_COMPARE(lines(server_->messageLines()), QByteArrayList {"Vexlor>Shutter SetValue 1"});
    QVERIFY(logMessages().contains(QStringLiteral("Stars: Shutter SetValue 1")));
    QVERIFY(pad->setButton(buttonX, false));
    // The release must send nothing, and that cannot be waited for directly. Once the sentinel's
    // line is there, the release has been handled, and any line it had caused would stand between
    // the two expected ones.
    STEP(sentinel(*pad));
    QCOMPARE(lines(server_->messageLines()),
             QByteArrayList({"Vexlor>Shutter SetValue 1", "Vexlor>Shutter SetValue 0"}));
    QCOMPARE(logMessages().filter(QStringLiteral("Stars: ")),
             QStringList({"Stars: Shutter SetValue 1", "Stars: Shutter SetValue 0"}));
}

void tst_Body::activeSetDecides()
{
    STEP(startExample());
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    // The same press has an assignment for each of the two sets. As 2AxSET is active at start,
    // just the Stage2Y command goes out; switchingSetsChangesLaterPresses() gets Stage4Y from the
    // same button.
    QVERIFY(pad->setButton(dpadUp, true));
    QTRY_COMPARE(lines(server_->messageLines()), QByteArrayList {"Vexlor>Stage2Y JogPlus"});
    QVERIFY(pad->setButton(dpadUp, false));
    QTRY_COMPARE(lines(server_->messageLines()),
                 QByteArrayList({"Vexlor>Stage2Y JogPlus", "Vexlor>Stage2Y Stop"}));
    STEP(sentinel(*pad));
    // Three lines are the press, the release and the sentinel. A fourth would mean that the
    // inactive set's action was sent as well.
    QCOMPARE(server_->messageLines().size(), 3);
}

void tst_Body::heldButtonThenTrigger()
{
    STEP(startExample());
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    QVERIFY(pad->setButton(leftShoulder, true));
    // The held button must have been taken by the pump before the trigger is pressed. Without the
    // wait both changes could fall into one poll, and the result would depend on the order in
    // which they are handled there.
    QVERIFY(waitShown(0, false, leftShoulder, QStringLiteral("1")));
    QVERIFY(pad->setButton(buttonBack, true));
    QTRY_VERIFY(logMessages().contains(QStringLiteral("Deactivate 4AxSET")));
    // 2AxSET is already active, and "Activate 2AxSET" is logged all the same: the log records the
    // command carried out, not a change of state.
    QCOMPARE(
        logMessages().filter(QRegularExpression(QStringLiteral("^(Activate|Deactivate|Select) "))),
        QStringList({"Activate 2AxSET", "Deactivate 4AxSET"}));
    STEP(sentinel(*pad));
    // Internal commands go nowhere near the server.
    QCOMPARE(lines(server_->messageLines()), QByteArrayList {"Vexlor>Shutter SetValue 0"});
}

void tst_Body::triggerThenHeldButtonFiresNothing()
{
    STEP(startExample());
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    QVERIFY(pad->setButton(buttonBack, true));
    QVERIFY(waitShown(0, false, buttonBack, QStringLiteral("1")));
    // Both buttons end up down, as in heldButtonThenTrigger(), but now the button that changes
    // last is the one that should have been held. An assignment fires on a change of its trigger,
    // not whenever its conditions happen to be met together.
    QVERIFY(pad->setButton(leftShoulder, true));
    QVERIFY(waitShown(0, false, leftShoulder, QStringLiteral("1")));
    STEP(sentinel(*pad));
    QVERIFY(!logText().contains(QLatin1String("Activate")));
    QCOMPARE(lines(server_->messageLines()), QByteArrayList {"Vexlor>Shutter SetValue 0"});
}

void tst_Body::switchingSetsChangesLaterPresses()
{
    STEP(startExample());
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    // L shoulder + Start: "Use 4x" activates 4AxSET and deactivates 2AxSET.
    QVERIFY(pad->setButton(leftShoulder, true));
    QVERIFY(waitShown(0, false, leftShoulder, QStringLiteral("1")));
    QVERIFY(pad->setButton(buttonStart, true));
    // Of the two commands this is the second, so once it is logged the switch is complete and the
    // next press meets only 4AxSET as active.
    QTRY_VERIFY(logMessages().contains(QStringLiteral("Deactivate 2AxSET")));
    QVERIFY(logMessages().contains(QStringLiteral("Activate 4AxSET")));

    QVERIFY(pad->setButton(dpadUp, true));
    QTRY_COMPARE(lines(server_->messageLines()), QByteArrayList {"Vexlor>Stage4Y JogPlus"});
}

void tst_Body::axisAboveThresholdFiresAtEveryChange()
{
    STEP(startExample());
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    // "Fast": the right trigger above 0.5 (a trigger reads 0 .. 1).
    QVERIFY(pad->setAxis(rightTrigger, 32767));
    // Each command is awaited before the axis moves again. Two changes made before the same poll
    // could reach the program as one, and a line would be missing.
    QTRY_COMPARE(server_->messageLines().size(), 1);
    QVERIFY(pad->setAxis(rightTrigger, 30000));
    QTRY_COMPARE(server_->messageLines().size(), 2);
    // The return to rest is a change too, but it ends below the threshold and must stay silent.
    // The sentinel then confirms that no third SetSpeed was sent.
    QVERIFY(pad->setAxis(rightTrigger, -32768));
    QVERIFY(waitShown(0, true, rightTrigger, QStringLiteral("0")));
    STEP(sentinel(*pad));
    QCOMPARE(lines(server_->messageLines()),
             QByteArrayList({"Vexlor>Stage2X SetSpeed 2000", "Vexlor>Stage2X SetSpeed 2000",
                             "Vexlor>Shutter SetValue 0"}));
}

void tst_Body::internalCommandEarlierInDispatch()
{
    // Move belongs to set S alone, so it goes out only while S is active. Out is in no set and is
    // still sent once S is off, which is what makes it usable as the sentinel.
    STEP(startBody("ACTION Off \"Set off\" --DEACTIVE S\n"
                   "ACTION Move \"Move\" Motor \"Go 1\"\n"
                   "ACTION Out \"Out\" Shutter \"SetValue 0\"\n"
                   "SET S Move\n"
                   "DEFAULT_SET S\n"
                   "CONTROLLER C1 \"*\" \"*\"\n"
                   "BUTTON B_A a A\n"
                   "BUTTON B_X x X\n"
                   "BUTTON B_Y y Y\n"
                   "ASSIGN first C1 B_A 0 1 Move Off Move\n"
                   "ASSIGN second C1 B_A 0 1 Move\n"
                   "ASSIGN back C1 B_X 0 1 Move\n"
                   "ASSIGN sentinel C1 B_Y 0 1 Out\n"));
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    // Both assignments are collected; the set is switched off after the first Move.
    QVERIFY(pad->setButton(buttonA, true));
    QTRY_VERIFY(logMessages().contains(QStringLiteral("Deactivate S")));
    QVERIFY(pad->setButton(buttonX, true));
    STEP(sentinel(*pad));
    // Button A asks for Move three times across both assignments and button X once more. Only the
    // first comes before Off, so a single "Go 1" reaches the server: whether an action is allowed
    // is decided as each one is carried out, not when the press is collected.
    QCOMPARE(lines(server_->messageLines()),
             QByteArrayList({"Vexlor>Motor Go 1", "Vexlor>Shutter SetValue 0"}));
    QCOMPARE(logMessages().filter(QRegularExpression(QStringLiteral("^(Stars|Deactivate)"))),
             QStringList({"Stars: Motor Go 1", "Deactivate S", "Stars: Shutter SetValue 0"}));
}

void tst_Body::internalCommands_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("parameter");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QByteArrayList>("sent");
    // One digit per set, A first: "01" means A is off and B is on. Each run starts at "10", so a
    // row expecting "10" checks that the command changed nothing.
    QTest::addColumn<QString>("statuses"); // of the sets A and B, as their window shows them

    // Set A is selected at start.
    QTest::newRow("select two sets: the last decides")
        << QByteArray("--select") << QByteArray("A B") << QStringList {"Select B"}
        << QByteArrayList {} << "01";
    QTest::newRow("select nothing still logs")
        << QByteArray("--SELECT") << QByteArray("") << QStringList {"Select "} << QByteArrayList {}
        << "10";
    QTest::newRow("select an unknown set turns every set off")
        << QByteArray("--Select") << QByteArray("Nope") << QStringList {"Select Nope"}
        << QByteArrayList {} << "00";
    QTest::newRow("activate in any letter case")
        << QByteArray("--aCTIVE") << QByteArray("B") << QStringList {"Activate B"}
        << QByteArrayList {} << "11";
    QTest::newRow("activate nothing does nothing")
        << QByteArray("--Active") << QByteArray("") << QStringList {} << QByteArrayList {} << "10";
    QTest::newRow("activate an unknown set only logs")
        << QByteArray("--Active") << QByteArray("Nope") << QStringList {"Activate Nope"}
        << QByteArrayList {} << "10";
    QTest::newRow("set names are case-sensitive")
        << QByteArray("--Deactive") << QByteArray("a") << QStringList {"Deactivate a"}
        << QByteArrayList {} << "10";
    QTest::newRow("deactivate two sets, a line each")
        << QByteArray("--Deactive") << QByteArray("A B")
        << QStringList {"Deactivate A", "Deactivate B"} << QByteArrayList {} << "00";
    // An unknown word after two dashes leaves no trace: it is neither logged nor sent to the
    // server as if it were a node name. A single dash, in the last row, does make it an ordinary
    // node.
    QTest::newRow("unknown internal word is ignored")
        << QByteArray("--Bogus") << QByteArray("A") << QStringList {} << QByteArrayList {} << "10";
    QTest::newRow("three dashes are an unknown internal word")
        << QByteArray("---Active") << QByteArray("B") << QStringList {} << QByteArrayList {}
        << "10";
    QTest::newRow("one dash is a node name")
        << QByteArray("-Go") << QByteArray("now") << QStringList {"Stars: -Go now"}
        << QByteArrayList {"Vexlor>-Go now"} << "10";
}

void tst_Body::internalCommands()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, parameter);
    QFETCH(QStringList, logged);
    QFETCH(QByteArrayList, sent);
    QFETCH(QString, statuses);

    // Command and parameter are put in quotes, so an empty parameter from a data row still counts
    // as a field and the ACTION line keeps its shape.
    STEP(startBody("ACTION Cmd \"Command\" \"" + command + "\" \"" + parameter
                   + "\"\n"
                     "ACTION InA \"In A\" Motor A\n"
                     "ACTION InB \"In B\" Motor B\n"
                     "ACTION Out \"Out\" Shutter \"SetValue 0\"\n"
                     "SET A InA\n"
                     "SET B InB\n"
                     "DEFAULT_SET A\n"
                     "CONTROLLER C1 \"*\" \"*\"\n"
                     "BUTTON B_A a A\n"
                     "BUTTON B_Y y Y\n"
                     "ASSIGN cmd C1 B_A 0 1 Cmd\n"
                     "ASSIGN sentinel C1 B_Y 0 1 Out\n"));
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);
    // Taken after the controller's panel has appeared, so the start-up and connection messages lie
    // before this index and the comparison below sees just what the press and the sentinel logged.
    const qsizetype logLinesBefore = logMessages().size();

    QVERIFY(pad->setButton(buttonA, true));
    // Some rows expect no log line and no command, so the panel is the only place where the press
    // can be seen to have arrived.
    QVERIFY(waitShown(0, false, buttonA, QStringLiteral("1")));
    STEP(sentinel(*pad));

    QStringList expectedLog = logged;
    expectedLog.append(QStringLiteral("Stars: Shutter SetValue 0"));
    QCOMPARE(logMessages().mid(logLinesBefore), expectedLog);
    QCOMPARE(lines(server_->messageLines()), sent + QByteArrayList {"Vexlor>Shutter SetValue 0"});

    body_->ShowActionSets->click();
    const TableWindow *sets = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // Only the set window has been opened in this test, so the visible table window must be
        // that one.
        if (auto *t = qobject_cast<TableWindow *>(w); t && t->isVisible())
            sets = t;
    }
    QVERIFY(sets);
    // Rows 1 and 2 are the sets A and B in configuration order; "1" and "0" join to "10".
    QCOMPARE(sets->cellText(1, 1) + sets->cellText(2, 1), statuses);
}

void tst_Body::sameTriggerFiresEveryHoldingAssignment()
{
    // Four assignments share the trigger B_A. Two hold on a press, needsX lacks its second button
    // and onRelease waits for the value 0. Go3 belongs to those last two alone, so its appearance
    // would show that one of them fired wrongly.
    STEP(startBody("ACTION Go1 \"Go 1\" Motor \"Go 1\"\n"
                   "ACTION Go2 \"Go 2\" Motor \"Go 2\"\n"
                   "ACTION Go3 \"Go 3\" Motor \"Go 3\"\n"
                   "ACTION Out \"Out\" Shutter \"SetValue 0\"\n"
                   "CONTROLLER C1 \"*\" \"*\"\n"
                   "BUTTON B_A a A\n"
                   "BUTTON B_X x X\n"
                   "BUTTON B_Y y Y\n"
                   "ASSIGN first C1 B_A 0 1 Go1 Go2\n"
                   "ASSIGN needsX C1 B_A 0 1 + B_X 0 1 Go3\n"
                   "ASSIGN onRelease C1 B_A 0 0 Go3\n"
                   "ASSIGN second C1 B_A 0 1 Go2 Go1\n"
                   "ASSIGN sentinel C1 B_Y 0 1 Out\n"));
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    // Both holding assignments fire, in table order; the actions they share fire twice.
    QVERIFY(pad->setButton(buttonA, true));
    QVERIFY(waitShown(0, false, buttonA, QStringLiteral("1")));
    STEP(sentinel(*pad));
    // The first assignment sends Go 1, Go 2 and the second Go 2, Go 1, giving 1, 2, 2, 1. The
    // uneven order shows that repeats are not merged and that each assignment keeps the order of
    // its own actions.
    const QByteArrayList expected = {"Vexlor>Motor Go 1", "Vexlor>Motor Go 2", "Vexlor>Motor Go 2",
                                     "Vexlor>Motor Go 1", "Vexlor>Shutter SetValue 0"};
    QCOMPARE(lines(server_->messageLines()), expected);
    QCOMPARE(logMessages().filter(QStringLiteral("Stars: ")),
             QStringList({"Stars: Motor Go 1", "Stars: Motor Go 2", "Stars: Motor Go 2",
                          "Stars: Motor Go 1", "Stars: Shutter SetValue 0"}));
}

void tst_Body::commandsOfOnePollLeaveTogether()
{
    STEP(startBody("ACTION Go1 \"Go 1\" Motor \"Go 1\"\n"
                   "ACTION Go2 \"Go 2\" Motor \"Go 2\"\n"
                   "ACTION Out \"Out\" Shutter \"SetValue 0\"\n"
                   "CONTROLLER C1 \"*\" \"*\"\n"
                   "BUTTON B_A a A\n"
                   "BUTTON B_B b B\n"
                   "BUTTON B_Y y Y\n"
                   "ASSIGN both C1 B_A 0 1 Go1 Go2\n"
                   "ASSIGN other C1 B_B 0 1 Go2\n"
                   "ASSIGN sentinel C1 B_Y 0 1 Out\n"));
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);
    // The client's socket is a child of the connection strip and is found by its type. Its
    // bytesToWrite() tells how much has been written by the program but not yet handed to the
    // system.
    const QTcpSocket *socket = body_->stars_->findChild<QTcpSocket *>();
    QVERIFY(socket);
    // What waits in the client's buffer as each command of the burst is logged.
    QList<qint64> waiting;
    // The probe serves as the context of the connection below. It is destroyed before the list
    // that the lambda refers to, and the connection goes with it, so a later log message cannot
    // reach a list that no longer exists.
    QObject probe;
    connect(body_.get(), &Body::log, &probe, [&](const QString &msg) {
        if (msg.startsWith(QLatin1String("Stars: Motor")))
            waiting.append(socket->bytesToWrite());
    });

    // Two presses taken by one poll: their three commands stay in the buffer until the poll's
    // events are handled, then leave together, in order.
    QVERIFY(pad->setButton(buttonA, true));
    // No wait may come between these two presses. A poll in between would take the first one
    // alone, send its commands, and the byte counts below would no longer add up.
    QVERIFY(pad->setButton(buttonB, true));
    QVERIFY(waitShown(0, false, buttonB, QStringLiteral("1")));
    const qint64 line1 = QByteArray("Vexlor>Motor Go 1\n").size();
    const qint64 line2 = QByteArray("Vexlor>Motor Go 2\n").size();
    // Each line is 18 bytes long including its newline, so the buffer holds 18, 36 and 54 bytes as
    // the three commands are logged. A flush after each command would show 18 every time.
    QCOMPARE(waiting, QList<qint64>({line1, line1 + line2, line1 + 2 * line2}));
    STEP(sentinel(*pad));
    QCOMPARE(lines(server_->messageLines()),
             QByteArrayList({"Vexlor>Motor Go 1", "Vexlor>Motor Go 2", "Vexlor>Motor Go 2",
                             "Vexlor>Shutter SetValue 0"}));
    QCOMPARE(socket->bytesToWrite(), 0);
}

void tst_Body::twoControllers()
{
    // A sentinel on CTRL4 as well, so that each press is known to be handled before the next.
    STEP(startExample("ACTION S4 \"Sentinel 4\" Probe Four\n"
                      "ASSIGN \"Sentinel 4\" CTRL4 B_Y 0 1 S4\n"));
    auto first = plugIn(QStringLiteral("First Pad"), 0);
    QVERIFY(first);
    auto second = plugIn(QStringLiteral("Second Pad"), 1);
    QVERIFY(second);
    const QByteArray sentinel3 = "Vexlor>Shutter SetValue 0";
    const QByteArray sentinel4 = "Vexlor>Probe Four";

    // B_X is assigned on CTRL3 only, B_A on CTRL4 only: each press on the other controller
    // fires nothing.
    QVERIFY(second->setButton(buttonX, true));
    STEP(sentinel(*second, 1, sentinel4));
    QCOMPARE(lines(server_->messageLines()), QByteArrayList {sentinel4});
    QVERIFY(first->setButton(buttonA, true));
    STEP(sentinel(*first, 0, sentinel3));
    QCOMPARE(lines(server_->messageLines()), QByteArrayList({sentinel4, sentinel3}));

    QVERIFY(first->setButton(buttonX, true));
    STEP(sentinel(*first, 0, sentinel3));
    QVERIFY(second->setButton(buttonA, true));
    STEP(sentinel(*second, 1, sentinel4));
    // The first two entries come from the two presses without an assignment. After them stand the
    // command of CTRL3's B_X with its sentinel, and the two homing commands of CTRL4's B_A with
    // theirs.
    QCOMPARE(lines(server_->messageLines()),
             QByteArrayList({sentinel4, sentinel3, "Vexlor>Shutter SetValue 1", sentinel3,
                             "Vexlor>Stage2X GoHome 0", "Vexlor>Stage2Y GoHome 0", sentinel4}));
}

void tst_Body::elementWithoutButtonLine_data()
{
    QTest::addColumn<int>("sdlButton");

    // Elements the controller has and the example configuration has no BUTTON line for.
    QTest::newRow("guide") << 5;
    QTest::newRow("left stick press") << 7;
    QTest::newRow("right stick press") << 8;
}

void tst_Body::elementWithoutButtonLine()
{
    QFETCH(int, sdlButton);

    STEP(startExample());
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);
    const qsizetype logLinesBefore = logMessages().size();

    QVERIFY(pad->setButton(sdlButton, true));
    // The panel shows the element although the configuration does not name it, so the test can
    // tell that both the press and the release were taken before it checks that neither had any
    // effect.
    QVERIFY(waitShown(0, false, sdlButton, QStringLiteral("1")));
    QVERIFY(pad->setButton(sdlButton, false));
    QVERIFY(waitShown(0, false, sdlButton, QStringLiteral("0")));
    STEP(sentinel(*pad));

    QCOMPARE(lines(server_->messageLines()), QByteArrayList {"Vexlor>Shutter SetValue 0"});
    QCOMPARE(logMessages().mid(logLinesBefore), QStringList {"Stars: Shutter SetValue 0"});
}

void tst_Body::loggedOutCommandIsLoggedNotWritten()
{
    server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    STEP(startExample({}, LogIn::DontWait));
    // The one line received is the client's log-in. From here on the connection is open but
    // unanswered, which is the state this test needs; it must be reached before the button is
    // pressed.
    QTRY_COMPARE(server_->receivedLines().size(), 1);
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    QSignalSpy asks(body_->stars_->client(), &StarsClient::sendingAskToStars);
    QVERIFY(pad->setButton(buttonX, true));
    QTRY_VERIFY(logMessages().contains(
        QStringLiteral("Stars: Shutter SetValue 1 (not sent: not logged in)")));
    QCOMPARE(asks.count(), 1);
    QCOMPARE(asks.at(0).at(0).toString(),
             QStringLiteral("Stars is not ready (Vexlor>Shutter SetValue 1)"));
    QVERIFY(!body_->stars_->client()->isConnected());
    // receivedLines() also counts the log-in line, and it is still the only one, so the command
    // was not written to the socket and is not held back for later either.
    QCOMPARE(lines(server_->receivedLines()), QByteArrayList {"Vexlor secret-key-1"});
}

// The command went out, but the server answers that its node is not there: the log says it
// after the line, in red, so that the press does not read as done.
void tst_Body::nodeThatIsDownIsSaidInRed()
{
    server_->setBounceUnknown(true);
    STEP(startExample());
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    // The spy starts after the controller has connected, so entry 0 is the command and entry 1 the
    // server's answer to it. The signal's first argument is the text and the second its colour.
    QSignalSpy logs(body_.get(), &Body::log);
    QVERIFY(pad->setButton(buttonX, true));
    QVERIFY(QTest::qWaitFor([&] { return logs.size() >= 2; }, 5000));
    QCOMPARE(logs.at(0).at(0).toString(), QStringLiteral("Stars: Shutter SetValue 1"));
    QCOMPARE(logs.at(1).at(0).toString(), QStringLiteral("Shutter is down: SetValue not done"));
    QCOMPARE(logs.at(1).at(1).value<QColor>(), QColor(255, 0, 0));
}

void tst_Body::unsentCommandsMarked_data()
{
    QTest::addColumn<QString>("server"); // what the server does
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QByteArrayList>("sent");

    QTest::newRow("logged in") << "running"
                               << "Stars: Shutter SetValue 1" << QColor(0, 0, 0)
                               << QByteArrayList {"Vexlor>Shutter SetValue 1"};
    QTest::newRow("server stopped") << "stopped"
                                    << "Stars: Shutter SetValue 1 (not sent: not connected)"
                                    << QColor(255, 0, 0) << QByteArrayList {};
    QTest::newRow("log-in unanswered") << "silent"
                                       << "Stars: Shutter SetValue 1 (not sent: not logged in)"
                                       << QColor(255, 0, 0) << QByteArrayList {};
}

void tst_Body::unsentCommandsMarked()
{
    QFETCH(QString, server);
    QFETCH(QString, logged);
    QFETCH(QColor, colour);
    QFETCH(QByteArrayList, sent);

    if (server == QLatin1String("silent"))
        server_->setMisbehaviour(StarsServer::Misbehaviour::NoAnswer);
    STEP(startExample({}, server == QLatin1String("running") ? LogIn::Wait : LogIn::DontWait));
    if (server == QLatin1String("silent")) {
        // Waits until the status shows that the connection is being set up. As the server does not
        // answer, the log-in goes no further, and the command is refused for that reason and not
        // for a missing connection.
        QTRY_COMPARE(body_->stars_->statusL->text(), QStringLiteral("Connecting"));
    } else if (server == QLatin1String("stopped")) {
        // Destroying the server breaks the connection. The socket has to reach the unconnected
        // state before the press, or the command could still be treated as one that can be sent.
        server_.reset();
        QTRY_COMPARE(body_->stars_->findChild<QTcpSocket *>()->state(),
                     QAbstractSocket::UnconnectedState);
        // The replacement is not told to listen, so the client stays disconnected. It is there so
        // that the last check can ask for the received lines without a null pointer.
        server_ = std::make_unique<StarsServer>();
    }
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);

    QSignalSpy logs(body_.get(), &Body::log);
    QVERIFY(pad->setButton(buttonX, true));
    QVERIFY(QTest::qWaitFor([&] { return !logs.isEmpty(); }, 5000));
    // One press gives one log entry: the reason for not sending is part of the command's own line
    // and does not follow as a second message.
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.at(0).at(0).toString(), logged);
    QCOMPARE(logs.at(0).at(1).value<QColor>(), colour);
    QTRY_COMPARE(lines(server_->messageLines()), sent);
}

void tst_Body::reconnectsWhenTheServerComes()
{
    // Nothing listens on the configured port when the program starts.
    server_.reset();
    server_ = std::make_unique<StarsServer>();
    // A new server object knows nothing of the keys, so the file has to be set again or the later
    // log-in would have nothing to be checked against.
    server_->setKeyFile(keyFile());
    STEP(startExample("STARS_Reconnect 1\n", LogIn::DontWait));
    const QString endpoint = QStringLiteral("127.0.0.1:%1").arg(port_);
    QTRY_VERIFY(logMessages().contains(
        QStringLiteral("Retrying the connection to %1 every 1 s").arg(endpoint)));
    QVERIFY(logMessages().contains(
        QStringLiteral("Stars server %1: Connection refused").arg(endpoint)));

    // The spy is created before the server starts to listen, so a refusal at the very first
    // attempt would be caught as well. Without the listen() call just below, the client would go
    // on retrying.
    const QSignalSpy rejected(server_.get(), &StarsServer::rejected);
    QVERIFY(server_->listen(port_));
    // The client retries every second.
    STEP(expectLogIn(rejected));
    QTRY_VERIFY(logMessages().contains(QStringLiteral("Reconnected to %1").arg(endpoint)));
    // The failed connection is reported once, however many attempts follow, so a server that stays
    // away for hours does not fill the log with the same line.
    QCOMPARE(logMessages().filter(QStringLiteral("Stars server ")).size(), 1);

    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);
    QVERIFY(pad->setButton(buttonX, true));
    QTRY_COMPARE(lines(server_->messageLines()), QByteArrayList {"Vexlor>Shutter SetValue 1"});
    QVERIFY(logMessages().contains(QStringLiteral("Stars: Shutter SetValue 1")));
}

void tst_Body::reconnectKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // empty: the key is not given
    // The setting is given in seconds and the client keeps milliseconds, so 5 becomes 5000. The
    // highest accepted value, 86400, gives 86400000, which still fits an int. Rejected values
    // leave the interval at 0 and cause one message.
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<bool>("diagnosed");

    QTest::newRow("not given") << "STARS_Reconnect"
                               << "" << 0 << false;
    QTest::newRow("seconds") << "STARS_Reconnect"
                             << "5" << 5000 << false;
    QTest::newRow("key in any letter case") << "stars_reconnect"
                                            << "2" << 2000 << false;
    QTest::newRow("zero is off") << "STARS_Reconnect"
                                 << "0" << 0 << false;
    QTest::newRow("a day at most") << "STARS_Reconnect"
                                   << "86400" << 86400000 << false;
    QTest::newRow("more than a day") << "STARS_Reconnect"
                                     << "86401" << 0 << true;
    QTest::newRow("negative") << "STARS_Reconnect"
                              << "-1" << 0 << true;
    QTest::newRow("not a number") << "STARS_Reconnect"
                                  << "soon" << 0 << true;
    QTest::newRow("fraction") << "STARS_Reconnect"
                              << "0.5" << 0 << true;
}

void tst_Body::reconnectKey()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, intervalMs);
    QFETCH(bool, diagnosed);

    // The values go into the store directly, without passing through a configuration file, so what
    // is tested here is how the window reads and checks them.
    ConfigStore store;
    store.set(QStringLiteral("STARS_Port"), QString::number(port_), QString());
    // Setting an empty value would not be the same as leaving the key out, so for the "not given"
    // row the key is not touched.
    if (!value.isEmpty())
        store.set(key, value, QString());
    // The capture has to exist before the window, as the message about a bad value comes while the
    // window is being built.
    MessageCapture capture;
    body_ = std::make_unique<Body>(store);
    QCOMPARE(body_->stars_->client()->reconnectInterval(), intervalMs);
    QCOMPARE(capture.messages().filter(QStringLiteral("STARS_Reconnect")).size(),
             diagnosed ? 1 : 0);
}

void tst_Body::releaseFiresWhenControllerIsLost()
{
    // What stops a motor on release must also go out when the controller is unplugged while
    // held: SDL reports its elements back at rest before it reports the removal.
    STEP(startBody("ACTION Up \"Up\" Stage2Y JogPlus\n"
                   "ACTION Stop \"Stop\" Stage2Y Stop\n"
                   "ACTION Go \"Go\" Stage2X JogPlus\n"
                   "ACTION Hold \"Hold\" Stage2X Stop\n"
                   "CONTROLLER C1 \"*\" \"*\"\n"
                   "BUTTON B_U dpup Up\n"
                   "BUTTON A_LX leftx \"Left X\"\n"
                   "ASSIGN up C1 B_U 0 1 Up\n"
                   "ASSIGN stop C1 B_U 0 0 Stop\n"
                   "ASSIGN go C1 A_LX 1 0.5 Go\n"
                   "ASSIGN hold C1 A_LX 0 0 Hold\n"));
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);
    QVERIFY(pad->setButton(dpadUp, true));
    // Axis 0 is the left stick's X direction, A_LX in the configuration. A button and an axis are
    // both held, so the test covers the two kinds of element that must return to rest on removal.
    QVERIFY(pad->setAxis(0, 32767));
    QTRY_COMPARE(server_->messageLines().size(), 2);

    QVERIFY(pad->detach());
    QTRY_VERIFY(logText().contains(QLatin1String("] : Controller Disconnected")));
    const QStringList logged = logMessages();
    const qsizetype gone
        = logged.indexOf(QRegularExpression(QStringLiteral("Controller Disconnected$")));
    const QStringList beforeGone = logged.mid(0, gone);
    QVERIFY2(beforeGone.contains(QStringLiteral("Stars: Stage2Y Stop")),
             qPrintable(logged.join(u'\n')));
    QVERIFY2(beforeGone.contains(QStringLiteral("Stars: Stage2X Stop")),
             qPrintable(logged.join(u'\n')));
    QTRY_COMPARE(server_->messageLines().size(), 4);
    const QByteArrayList received = lines(server_->messageLines());
    // The first two lines are the start commands and are skipped. The two stops are compared as a
    // set, because the order in which the button and the axis are reported back at rest does not
    // matter here.
    QCOMPARE(QSet<QByteArray>(received.cbegin() + 2, received.cend()),
             QSet<QByteArray>({"Vexlor>Stage2Y Stop", "Vexlor>Stage2X Stop"}));
}

void tst_Body::setStripAtStart_data()
{
    QTest::addColumn<bool>("example");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("marks");

    // When the example is used, the config column is added to it instead of standing alone. The
    // marks are written as setMarks() returns them, with "*" after an active set.
    QTest::newRow("example: the default set marked") << true << QByteArray() << "2AxSET* 4AxSET";
    QTest::newRow("no sets: no strip") << false << QByteArray("ACTION a Motor Go\n") << "";
    QTest::newRow("no default set: every set plain")
        << false << QByteArray("SET A\nSET B\n") << "A B";
    QTest::newRow("table order, not name order")
        << false << QByteArray("SET Zeta\nSET Alpha\nSET Mid\nDEFAULT_SET Mid\n")
        << "Zeta Alpha Mid*";
    // The default set is found by name, so both rows called A become active together, and the
    // strip shows a label for each row and not for each distinct name.
    QTest::newRow("a name used twice: both rows marked")
        << false << QByteArray("SET A\nSET B\nSET A\nDEFAULT_SET A\n") << "A* B A*";
}

void tst_Body::setStripAtStart()
{
    QFETCH(bool, example);
    QFETCH(QByteArray, config);
    QFETCH(QString, marks);

    // STEP expands to a do-while that takes the semicolon after it, so it counts as a single
    // statement and the else below still belongs to this if.
    if (example)
        STEP(startExample(config, LogIn::DontWait));
    else
        STEP(startBody(config, LogIn::DontWait));
    QCOMPARE(setMarks(), marks);
    if (marks.isEmpty()) {
        // The client strip moves up to the top: the empty frame takes no room.
        QTRY_COMPARE(body_->stars_->y(), body_->bodyLayout->contentsMargins().top());
    } else {
        // The position is retried because the layout may be applied only after events have been
        // processed. The client strip must start at or below the lower edge of the set strip.
        QTRY_VERIFY(body_->stars_->y() >= body_->setStrip_->y() + body_->setStrip_->height());
        QCOMPARE(body_->setStrip_->findChild<QLabel *>()->text(), QStringLiteral("Action Sets:"));
    }
}

void tst_Body::setStripFollowsInternalCommands()
{
    // The example has no select action; Ac07 is the one it keeps commented out.
    STEP(startExample("ACTION Ac07 \"Only 4Ax\" --Select 4AxSET\n"
                      "ASSIGN \"Only 4x\" CTRL3 B_RS 0 1 Ac07\n"));
    auto pad = plugIn(QStringLiteral("Pad"), 0);
    QVERIFY(pad);
    QCOMPARE(setMarks(), QStringLiteral("2AxSET* 4AxSET"));
    // Reads the tool tips of all labels in the strip. The caption comes first and has none, so
    // each expected list starts with an empty string and then follows the order of the sets.
    const auto tips = [this] {
        QStringList list;
        for (const QLabel *label : body_->setStrip_->findChildren<QLabel *>())
            list.append(label->toolTip());
        return list;
    };
    QCOMPARE(tips(), QStringList({QString(), "Active", "Inactive"}));

    // L Shoulder + Start: --Active 4AxSET, then --Deactive 2AxSET.
    QVERIFY(pad->setButton(leftShoulder, true));
    QVERIFY(waitShown(0, false, leftShoulder, QStringLiteral("1")));
    QVERIFY(pad->setButton(buttonStart, true));
    // The deactivation is the second of the two commands, so once it is in the log the marks and
    // tool tips can be read without catching the strip halfway.
    QTRY_VERIFY(logMessages().contains(QStringLiteral("Deactivate 2AxSET")));
    QCOMPARE(setMarks(), QStringLiteral("2AxSET 4AxSET*"));
    QCOMPARE(tips(), QStringList({QString(), "Inactive", "Active"}));

    // L Shoulder + Select: --Active 2AxSET, then --Deactive 4AxSET.
    QVERIFY(pad->setButton(buttonBack, true));
    QTRY_VERIFY(logMessages().contains(QStringLiteral("Deactivate 4AxSET")));
    QCOMPARE(setMarks(), QStringLiteral("2AxSET* 4AxSET"));

    // Both on at once, then --Select leaves only 4AxSET.
    QVERIFY(pad->setButton(buttonStart, false));
    // Each release is awaited on the panel before the next input. B_RS then comes as the only
    // button down, so none of the combinations with the left shoulder can fire along with it.
    QVERIFY(waitShown(0, false, buttonStart, QStringLiteral("0")));
    QVERIFY(pad->setButton(leftShoulder, false));
    QVERIFY(waitShown(0, false, leftShoulder, QStringLiteral("0")));
    QVERIFY(pad->setButton(rightShoulder, true));
    QTRY_VERIFY(logMessages().contains(QStringLiteral("Select 4AxSET")));
    QCOMPARE(setMarks(), QStringLiteral("2AxSET 4AxSET*"));

    // The strip and the set window agree.
    body_->ShowActionSets->click();
    const TableWindow *sets = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<TableWindow *>(w); t && t->isVisible())
            sets = t;
    }
    QVERIFY(sets);
    // "01" stands for 2AxSET off and 4AxSET on, the same state the strip was just seen to show.
    // Reading both guards against one of the two views missing an update.
    QCOMPARE(sets->cellText(1, 1) + sets->cellText(2, 1), QStringLiteral("01"));
}

void tst_Body::configurationTextShownAsWritten_data()
{
    QTest::addColumn<QByteArray>("line");
    // Each row puts harmless HTML tags into one kind of configuration text. Qt labels detect rich
    // text by themselves unless told otherwise, so each place that shows such text needs its own
    // row.
    QTest::addColumn<QString>("window"); // empty: the main window's set strip
    QTest::addColumn<QString>("text");

    QTest::newRow("action name") << QByteArray("ACTION a1 \"<b>Stop</b>\" Motor Stop") << "Actions"
                                 << "<b>Stop</b>";
    QTest::newRow("action parameter")
        << QByteArray("ACTION a1 Stop Motor \"<i>all</i> now\"") << "Actions"
        << "<i>all</i> now";
    QTest::newRow("set name in its window") << QByteArray("SET \"<b>Safe</b>\"") << "Action Sets"
                                            << "<b>Safe</b>";
    QTest::newRow("set name in the strip") << QByteArray("SET \"<b>Safe</b>\"") << ""
                                           << "<b>Safe</b>";
    // An active set's label is painted differently from an inactive one, so the name is checked in
    // both states.
    QTest::newRow("active set name in the strip")
        << QByteArray("SET \"<u>On</u>\"\nDEFAULT_SET \"<u>On</u>\"") << ""
        << "<u>On</u>";
    QTest::newRow("button display name")
        << QByteArray("BUTTON B_A a \"<u>A</u> button\"") << "Buttons"
        << "<u>A</u> button";
    QTest::newRow("controller pattern")
        << QByteArray("CONTROLLER C1 \"<i>Pad</i>*\" \"*\"") << "Controllers"
        << "<i>Pad</i>*";
    QTest::newRow("assignment controller id")
        << QByteArray("ACTION a1 Stop Motor Stop\nBUTTON B_A a A\n"
                      "ASSIGN x \"<b>C1</b>\" B_A 0 1 a1")
        << "Assigns"
        << "<b>C1</b>";
}

void tst_Body::configurationTextShownAsWritten()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, window);
    QFETCH(QString, text);

    STEP(startBody(line + "\n", LogIn::DontWait));
    QList<QLabel *> labels;
    if (window.isEmpty()) {
        labels = body_->setStrip_->findChildren<QLabel *>();
    } else {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *t = qobject_cast<TableWindow *>(w); t && t->windowTitle() == window)
                labels = t->findChildren<QLabel *>();
        }
    }
    // text() returns the source string even if the label draws it as rich text, so this step finds
    // the right label but proves nothing yet about how it looks. The width check at the end does
    // that.
    labels.removeIf([&text](const QLabel *label) { return label->text() != text; });
    // Exactly one label must remain. None would mean that the text was altered or escaped on its
    // way to the label; several would leave it unclear which one is measured.
    QCOMPARE(labels.size(), 1);

    // Shown as rich text, the markup would vanish and the label would need only the width of
    // the remaining words.
    const QLabel *label = labels.constFirst();
    // Drawn as plain text, "<b>Stop</b>" needs room for all 11 characters; as rich text it would
    // need room for the four of "Stop". A label at least as wide as the full string is therefore
    // showing the tags.
    QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text),
             qPrintable(QStringLiteral("%1 < %2")
                            .arg(label->sizeHint().width())
                            .arg(label->fontMetrics().horizontalAdvance(text))));
}

// Creates the application object and runs the private slots in the order of their declaration. The
// class with Q_OBJECT is defined in a source file, so its generated moc code has to be included
// after it, or the program does not link.
QTEST_MAIN(tst_Body)
#include "tst_body.moc"
