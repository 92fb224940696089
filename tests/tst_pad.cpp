/*
 * Checks how a controller turns incoming readings into state, panel labels and answers about
 * conditions, using virtual SDL controllers instead of hardware. A test attaches a virtual
 * controller, opens it through openPad() and feeds readings in by hand with made-up times, so the
 * results don't depend on a real device. State such as values and times is compared at once, while
 * label texts are waited for, because they follow only when the event loop runs. The tests share
 * one catalogue of BUTTON lines, loaded before the first of them, and some rely on the order of
 * its entries.
 */
#include "app/configstore.h"
#include "input/axis.h"
#include "input/button.h"
#include "input/pad.h"
#include "mapping/buttoncatalogue.h"
#include "virtualgamepad.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <SDL3/SDL.h>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// These are SDL's own gamepad axis and button indices, not positions in a controller's list. The
// two differ once a controller lacks elements: with only buttons 2 and 11, dpup is still 11
// although it is second in the list.
constexpr int leftx = 0;
constexpr int lefty = 1;
constexpr int rightx = 2;
constexpr int lefttrigger = 4;
constexpr int buttonA = 0;
constexpr int buttonB = 1;
constexpr int buttonX = 2;
constexpr int dpup = 11;

// The texts of the labels in one row of a grid, empty cells as empty texts.
QStringList rowTexts(const QGridLayout *grid, int row)
{
    // The list has one text for each column of the whole grid, so a row without widgets in a grid
    // of four columns gives four empty texts, not an empty list. A cell that holds something other
    // than a label also counts as empty.
    QStringList texts;
    for (int column = 0; column < grid->columnCount(); ++column) {
        const QLayoutItem *item = grid->itemAtPosition(row, column);
        const auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        texts.append(label ? label->text() : QString());
    }
    return texts;
}

const QGridLayout *gridOf(const QLayoutItem *item)
{
    // Null stands for a missing cell, a cell without a widget and a widget whose layout is not a
    // grid, so a test can check the result with one QVERIFY.
    return item && item->widget() ? qobject_cast<QGridLayout *>(item->widget()->layout()) : nullptr;
}

// The panel of a controller: caption, axes grid and buttons grid, as the frame lays them out.
struct Panel
{
    // Expects the frame's layout to be a grid with the caption in row 0, the axes in row 1 and the
    // buttons in row 2, all in column 0. The two grids stay owned by the frame, so a Panel is
    // usable only while the frame lives.
    explicit Panel(const QFrame *frame)
    {
        const auto *outer = qobject_cast<QGridLayout *>(frame->layout());
        const QLayoutItem *captionItem = outer->itemAtPosition(0, 0);
        caption = captionItem ? qobject_cast<QLabel *>(captionItem->widget())->text() : QString();
        axes = gridOf(outer->itemAtPosition(1, 0));
        buttons = gridOf(outer->itemAtPosition(2, 0));
    }
    QString caption;
    const QGridLayout *axes = nullptr;
    const QGridLayout *buttons = nullptr;
};

} // namespace

class tst_Pad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void axisValueRules_data();
    void axisValueRules();
    void readingsShownWithoutRelayout_data();
    void readingsShownWithoutRelayout();
    void manyReadingsInAFrame_data();
    void manyReadingsInAFrame();
    void nanIsNeverEqual();
    void repeatedValuesKeepTheLastChange();
    void buttonStates();
    void changeTimes();
    void lastChangedElem();
    void lastChangedElemWithoutAxes();
    void lastChangedElemOfAPartialController_data();
    void lastChangedElemOfAPartialController();
    void meets_data();
    void meets();
    void elementsTakeTheFirstButtonEntry();
    void elementsWithoutCatalogue();
    void caption_data();
    void caption();
    void labelsShowPlainText_data();
    void labelsShowPlainText();
    void panelRowsAreSdlIndices();
    void panelOfAControllerWithoutAxes();
    void unknownElementsChangeNothing();
    void destructionIsDeferred();
    void panelDeletedBeforeTheController();

private:
    // Opens an attached virtual controller as a Pad connected at time 1000.
    std::unique_ptr<Pad> openPad(const VirtualGamepad &virtualPad,
                                 const QString &ctrlId = QStringLiteral("CTRL3"),
                                 const ButtonCatalogue *catalogue = nullptr);

    // Elements point at entries in here instead of copying them, which the tests check by
    // comparing addresses. It is therefore filled once and left unchanged while pads are open.
    ButtonCatalogue buttons_;
};

void tst_Pad::initTestCase()
{
    // The hints go first because SDL reads hints of this kind while it initializes.
    VirtualGamepad::setHeadlessHints();
    QVERIFY2(SDL_Init(SDL_INIT_GAMEPAD), SDL_GetError());
    ConfigStore store;
    // The order counts: tests refer to entry 0 (B_A) and entry 5 (L_T) by position, and B_A must
    // precede B_A2 to be the first entry for element "a". Elements such as "b" and "rightx" are
    // left out on purpose, since tests need elements without an entry.
    const QStringList lines = {
        QStringLiteral(R"(B_A "a" "A")"),
        QStringLiteral(R"(B_A2 "a" "Second A")"),
        QStringLiteral(R"(B_X "x" "Cross")"),
        QStringLiteral(R"(B_UP "dpup" "Up")"),
        QStringLiteral(R"(L_X "leftx" "Left stick")"),
        QStringLiteral(R"(L_T "lefttrigger" "Left trigger")"),
        QStringLiteral(R"(NOTHING "" "Matches no element")"),
    };
    // The text up to the first space serves as the key, so the line for the d-pad is stored under
    // B_UP, while the value keeps the whole line, id included.
    for (const QString &line : lines)
        store.set(QStringLiteral("BUTTON"), line.section(QLatin1Char(' '), 0, 0), line);
    buttons_.load(store);
    // Every line must give an entry, even the second one for "a" and the one with an empty element
    // name; otherwise the positions used by the tests would shift.
    QCOMPARE(buttons_.entries().size(), std::size_t(lines.size()));
}

void tst_Pad::cleanupTestCase()
{
    // A destroyed Pad leaves its widgets and elements to deferred deletion. Those still waiting
    // after the last test are deleted here, before SDL shuts down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SDL_Quit();
}

std::unique_ptr<Pad> tst_Pad::openPad(const VirtualGamepad &virtualPad, const QString &ctrlId,
                                      const ButtonCatalogue *catalogue)
{
    // Failures are reported as null and left to the caller's QVERIFY(pad), because QVERIFY returns
    // without a value and so cannot be used in a function that returns one.
    if (!virtualPad.isAttached())
        return nullptr;
    SDL_Gamepad *gamepad = SDL_OpenGamepad(virtualPad.instanceId());
    if (!gamepad)
        return nullptr;
    // The Pad takes over the open handle and closes it when destroyed. The name is the one SDL
    // reports, so the caption tests cover the way through SDL too. The fixed text with its
    // trailing comma and space reappears unchanged in the captions they expect.
    return std::make_unique<Pad>(
        virtualPad.instanceId(), gamepad, 1000, QString::fromUtf8(SDL_GetGamepadName(gamepad)),
        QStringLiteral("1, 0, 0, 0, 0, 0, "), ctrlId, catalogue ? catalogue : &buttons_);
}

void tst_Pad::axisValueRules_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("full deflection") << leftx << 1.0 << true << "1";
    // Dividing raw -32768 by 32767 in single precision gives -1.000030517578125, so a full
    // deflection to the negative side goes slightly past -1. It is kept as it is, not clamped, and
    // six significant digits show it as -1.00003.
    QTest::newRow("raw -32768 lies below -1") << leftx << -1.000030517578125 << true << "-1.00003";
    QTest::newRow("half way") << rightx << 0.500015 << true << "0.500015";
    QTest::newRow("smallest step")
        << lefttrigger << 3.0518509475997192e-05 << true << "3.05185e-05";
    // A new axis starts at 0, so a first reading of 0 is no change, yet the label must still show
    // "0". Negative zero compares equal to zero and is dropped likewise, so "-0" never appears.
    QTest::newRow("rest position equals the start value") << leftx << 0.0 << false << "0";
    QTest::newRow("negative zero equals zero") << leftx << -0.0 << false << "0";
    // SDL's gamepad axes run from 0 to 5, so 6 is the first index out of range. The empty text
    // tells the test that no axis is to be found there.
    QTest::newRow("index past the last axis") << 6 << 0.5 << false << QString();
    QTest::newRow("negative index") << -1 << 0.5 << false << QString();
}

void tst_Pad::axisValueRules()
{
    QFETCH(int, index);
    QFETCH(double, value);
    QFETCH(bool, changed);
    QFETCH(QString, shown);

    // Declared before the pad, so that it is destroyed after it: the pad closes its SDL handle
    // while the virtual device is still attached. The other tests keep the same order.
    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    QCOMPARE(pad->updateAxis(index, value, 2000), changed);
    const Axis *axis = pad->axis(index);
    if (!axis) {
        QVERIFY(shown.isEmpty());
        return;
    }
    QTRY_COMPARE(axis->valueLabel()->text(), shown);
    if (changed) {
        QCOMPARE(axis->value(), value);
        QCOMPARE(pad->lastChangedValue(), value);
    }
}

namespace {

// Counts the layout requests that reach a widget.
class LayoutRequests : public QObject
{
public:
    // The filter watches just this one widget. Qt removes it by itself when the counter is
    // destroyed, so the counter may go before the widget does.
    explicit LayoutRequests(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        // Returning false lets the event through, so the widget still lays itself out and counting
        // does not alter what is measured.
        return false;
    }
};

} // namespace

void tst_Pad::readingsShownWithoutRelayout_data()
{
    QTest::addColumn<QList<double>>("first");
    QTest::addColumn<QList<double>>("then");
    QTest::addColumn<bool>("grows");
    // With six significant digits -0.000305185 takes twelve characters, about the longest text a
    // reading gives; from 1e-4 downwards the notation turns to an exponent, as in -3.05185e-05.
    // After such a reading the narrower ones must fit into the room already made.
    QTest::newRow("narrower readings after the widest")
        << QList<double> {-0.000305185} << QList<double> {0.5, -1.0, 0.0, 1.0, -0.25} << false;
    QTest::newRow("readings of the same width")
        << QList<double> {0.125} << QList<double> {0.375, 0.625, 0.875} << false;
    QTest::newRow("a wider reading makes room")
        << QList<double> {0.5} << QList<double> {-0.000305185, -3.05185e-05} << true;
    // NaN is shown as a word, which is wider than the "0" before it, so it has to make room like a
    // long number.
    QTest::newRow("a reading that is not a number")
        << QList<double> {0.0} << QList<double> {std::numeric_limits<double>::quiet_NaN()} << true;
}

// The value label of an axis changes with every reading; the panel around it must not be laid out
// again for a text that fits, and no text may be cut.
void tst_Pad::readingsShownWithoutRelayout()
{
    QFETCH(QList<double>, first);
    QFETCH(QList<double>, then);
    QFETCH(bool, grows);

    // The axis is used without a Pad or a controller, so any layout request comes from its own
    // labels.
    Axis axis(leftx, QStringLiteral("leftx"));
    QWidget window;
    auto *grid = new QGridLayout(&window);
    grid->addWidget(axis.nameLabel(), 0, 0);
    // With an alignment set, the layout does not stretch the label to fill its cell. The label's
    // width is then its own, and the checks below can compare it both with its text and with the
    // cell.
    grid->addWidget(axis.valueLabel(), 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(axis.intervalLabel(), 0, 2);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Checks that the text for v is shown and not cut: the label is at least as large as its size
    // hint, ends before the next column and stays within its cell. A failed check leaves only the
    // lambda, but the test still counts as failed.
    const auto shownWhole = [&axis, grid](double v) {
        const QLabel *value = axis.valueLabel();
        QTRY_COMPARE(value->text(), QString::number(v, 'g', 6));
        // Any layout the new text asked for is carried out now; otherwise the sizes below would be
        // those from before the change.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(value->width() >= value->sizeHint().width(), qPrintable(value->text()));
        QVERIFY(value->height() >= value->sizeHint().height());
        // The next column starts after the value's room.
        QVERIFY2(value->geometry().right() < axis.intervalLabel()->geometry().left(),
                 qPrintable(value->text()));
        QVERIFY(grid->cellRect(0, 1).width() >= value->width());
    };
    for (double v : first) {
        axis.setValue(v);
        shownWhole(v);
    }
    // Requests left over from showing the window and from the first readings are used up before
    // counting starts, so that they are not blamed on the later ones.
    QCoreApplication::sendPostedEvents();

    LayoutRequests requests(&window);
    for (double v : then) {
        axis.setValue(v);
        shownWhole(v);
    }
    if (grows)
        QVERIFY(requests.count > 0);
    else
        QCOMPARE(requests.count, 0);
}

void tst_Pad::manyReadingsInAFrame_data()
{
    QTest::addColumn<bool>("isAxis");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<double>>("readings");
    QTest::addColumn<QString>("shown");
    // Each reading differs from the one before it, since the test expects every update to count as
    // a change. The text expected is that of the last reading, not of the largest.
    QTest::newRow("stick swept") << true << leftx
                                 << QList<double> {0.125, 0.25, 0.5, 1.0, -0.75, -0.5} << "-0.5";
    QTest::newRow("trigger pulled and let go a little")
        << true << lefttrigger << QList<double> {0.5, 1.0, 0.875} << "0.875";
    QTest::newRow("button pressed, released, pressed")
        << false << buttonX << QList<double> {1, 0, 1} << "1";
}

// Between two frames an element may change many times; its label shows the last reading at the
// next frame and none before it.
void tst_Pad::manyReadingsInAFrame()
{
    QFETCH(bool, isAxis);
    QFETCH(int, index);
    QFETCH(QList<double>, readings);
    QFETCH(QString, shown);

    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    const QLabel *label
        = isAxis ? pad->axis(index)->valueLabel() : pad->button(index)->valueLabel();
    // Waits for the start text first. It is the known state that the check right after the updates
    // compares with.
    QTRY_COMPARE(label->text(), QStringLiteral("0"));

    // No events are processed from here until the label is checked, so all readings fall between
    // two frames. The times only have to rise; the first reading gets 2001.
    qint64 time = 2000;
    for (double reading : readings) {
        QVERIFY(isAxis ? pad->updateAxis(index, reading, ++time)
                       : pad->updateButton(index, reading != 0.0, ++time));
    }
    // The value is up to date at once while the label still shows "0". That proves the updates do
    // not write the label themselves but leave it to a later step.
    QCOMPARE(isAxis ? pad->axis(index)->value() : pad->button(index)->value(), readings.last());
    QCOMPARE(label->text(), QStringLiteral("0"));
    QTRY_COMPARE(label->text(), shown);
}

void tst_Pad::nanIsNeverEqual()
{
    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal even to itself, so the second, identical reading also counts as a change. The
    // following 0.0 shows that the axis does not get stuck on NaN.
    QVERIFY(pad->updateAxis(leftx, nan, 2000));
    QVERIFY(pad->updateAxis(leftx, nan, 2001));
    QVERIFY(std::isnan(pad->lastChangedValue()));
    QVERIFY(pad->updateAxis(leftx, 0.0, 2002));
    QCOMPARE(pad->lastChangedValue(), 0.0);
}

void tst_Pad::repeatedValuesKeepTheLastChange()
{
    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    QVERIFY(pad->updateAxis(leftx, 0.5, 2000));
    QVERIFY(pad->updateButton(buttonX, true, 2100));
    // The repeat on the axis is newer than the button's change, but must not make the axis the
    // last changed element. If it did, the id below would be L_X and the value 0.5.
    QVERIFY(!pad->updateAxis(leftx, 0.5, 2200));
    QVERIFY(!pad->updateButton(buttonX, true, 2300));
    QVERIFY(pad->lastChangedElem());
    QCOMPARE(pad->lastChangedElem()->id, QStringLiteral("B_X"));
    QCOMPARE(pad->lastChangedValue(), 1.0);
    // A repeated value is no change, so the element keeps the time of its real change.
    QCOMPARE(pad->axis(leftx)->lastTime(), 2000);
    QCOMPARE(pad->button(buttonX)->lastTime(), 2100);
}

void tst_Pad::buttonStates()
{
    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    const Button *a = pad->button(buttonA);
    QVERIFY(a);
    QTRY_COMPARE(a->valueLabel()->text(), QStringLiteral("0"));
    // A button starts released, so a release without a press before it is no change.
    QVERIFY(!pad->updateButton(buttonA, false, 2000));
    QVERIFY(pad->updateButton(buttonA, true, 2000));
    QTRY_COMPARE(a->valueLabel()->text(), QStringLiteral("1"));
    QCOMPARE(pad->lastChangedValue(), 1.0);
    QVERIFY(!pad->updateButton(buttonA, true, 2100));
    QVERIFY(pad->updateButton(buttonA, false, 2200));
    QTRY_COMPARE(a->valueLabel()->text(), QStringLiteral("0"));
    QCOMPARE(pad->lastChangedValue(), 0.0);
    QCOMPARE(pad->lastChangedElem()->id, QStringLiteral("B_A"));
}

void tst_Pad::changeTimes()
{
    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    const Axis *axis = pad->axis(leftx);
    // Both times start as the time of connection, 1000, so an interval can be worked out from the
    // first change on.
    QCOMPARE(axis->lastTime(), 1000);
    QCOMPARE(axis->previousTime(), 1000);
    QVERIFY(pad->updateAxis(leftx, 0.25, 1500));
    QVERIFY(pad->updateAxis(leftx, 0.75, 1800));
    // Each change moves the last time into the previous one: after changes at 1500 and 1800 the
    // pair is 1800 and 1500, and the 1000 from the start is gone.
    QCOMPARE(axis->lastTime(), 1800);
    QCOMPARE(axis->previousTime(), 1500);
    bool isNumber = false;
    QTRY_VERIFY(!axis->intervalLabel()->text().isEmpty());
    // Only a whole number that is not negative is required, not a certain interval. The conversion
    // also sets isNumber, so this check has to come before the next one.
    QVERIFY(axis->intervalLabel()->text().toLongLong(&isNumber) >= 0);
    QVERIFY(isNumber);
}

void tst_Pad::lastChangedElem()
{
    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    // Before any change the first axis counts as the last changed element.
    QVERIFY(pad->lastChangedElem());
    QCOMPARE(pad->lastChangedElem()->id, QStringLiteral("L_X"));
    QCOMPARE(pad->lastChangedValue(), 0.0);

    QVERIFY(pad->updateButton(dpup, true, 2000));
    QCOMPARE(pad->lastChangedElem()->id, QStringLiteral("B_UP"));

    // rightx has no BUTTON line, so there is nothing to name.
    QVERIFY(pad->updateAxis(rightx, -0.25, 2100));
    QCOMPARE(pad->lastChangedElem(), nullptr);
    // The value belongs to the axis that moved even though no entry names it, so a caller can get
    // a null entry together with a valid value.
    QCOMPARE(pad->lastChangedValue(), -0.25);

    QVERIFY(pad->updateAxis(lefttrigger, 1.0, 2200));
    // Entry 5 is L_T. Comparing addresses shows that the pad hands out the catalogue's own entry
    // and not a copy.
    QCOMPARE(pad->lastChangedElem(), &buttons_.entries().at(5));
}

void tst_Pad::lastChangedElemWithoutAxes()
{
    VirtualGamepad::Shape shape;
    shape.axes = {};
    const VirtualGamepad virtualPad(shape);
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    QCOMPARE(pad->axisCount(), 0);
    // Without axes there is no first axis to fall back on, so nothing is named until a button
    // changes.
    QCOMPARE(pad->lastChangedElem(), nullptr);
    QVERIFY(pad->updateButton(buttonA, true, 2000));
    QCOMPARE(pad->lastChangedElem()->id, QStringLiteral("B_A"));
}

// A controller that lacks elements: the last change names the element that moved, not the one
// at the moved element's SDL index in the controller's list.
void tst_Pad::lastChangedElemOfAPartialController_data()
{
    QTest::addColumn<QList<int>>("axes");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<bool>("axis");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("id"); // empty: an element without a BUTTON line

    QTest::newRow("axis after a missing axis")
        << QList<int> {lefty, lefttrigger} << QList<int> {buttonA} << true << lefttrigger << "L_T";
    // Here rightx has SDL index 2, while position 2 in the list is lefttrigger. Mixing up the two
    // would name L_T where no entry is expected.
    QTest::newRow("axis without a line before one with a line")
        << QList<int> {lefty, rightx, lefttrigger} << QList<int> {buttonA} << true << rightx << "";
    // buttonX has SDL index 2 and stands at position 1; position 2 is dpup, so a mix-up would name
    // B_UP.
    QTest::newRow("button after a missing button")
        << QList<int> {leftx} << QList<int> {buttonB, buttonX, dpup} << false << buttonX << "B_X";
    // dpup has SDL index 11 in a list of two, so using the index as a position would read far past
    // the end.
    QTest::newRow("button past the length of the list")
        << QList<int> {leftx} << QList<int> {buttonX, dpup} << false << dpup << "B_UP";
}

void tst_Pad::lastChangedElemOfAPartialController()
{
    QFETCH(QList<int>, axes);
    QFETCH(QList<int>, buttons);
    QFETCH(bool, axis);
    QFETCH(int, index);
    QFETCH(QString, id);

    VirtualGamepad::Shape shape;
    // Controllers of different shapes need names of their own (SDL keeps one mapping per name).
    shape.name = QString::fromLatin1(QTest::currentDataTag());
    shape.axes = axes;
    shape.buttons = buttons;
    const VirtualGamepad virtualPad(shape);
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    QCOMPARE(pad->axisCount(), axes.size());
    QCOMPARE(pad->buttonCount(), buttons.size());

    QVERIFY(axis ? pad->updateAxis(index, 0.75, 2000) : pad->updateButton(index, true, 2000));
    const ButtonEntry *changed = pad->lastChangedElem();
    // A null entry becomes an empty text, which equals the empty id in the row for an axis without
    // a BUTTON line.
    QCOMPARE(changed ? changed->id : QString(), id);
    QCOMPARE(pad->lastChangedValue(), axis ? 0.75 : 1.0);
}

void tst_Pad::meets_data()
{
    QTest::addColumn<double>("leftxValue");
    QTest::addColumn<double>("rightxValue");
    QTest::addColumn<bool>("aPressed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<bool>("holds");

    // Type 1 asks for a value above the threshold, -1 for one below it and 0 for an equal one;
    // other types never hold. Above and below are strict, so 0.5 is neither with a threshold of
    // 0.5.
    QTest::newRow("axis above") << 0.6 << 0.0 << false << "L_X" << 1 << 0.5 << true;
    QTest::newRow("axis at the threshold is not above")
        << 0.5 << 0.0 << false << "L_X" << 1 << 0.5 << false;
    QTest::newRow("axis below") << 0.4 << 0.0 << false << "L_X" << -1 << 0.5 << true;
    QTest::newRow("axis at the threshold is not below")
        << 0.5 << 0.0 << false << "L_X" << -1 << 0.5 << false;
    QTest::newRow("equal at full deflection") << 1.0 << 0.0 << false << "L_X" << 0 << 1.0 << true;
    // This is 32766 / 32767, one raw step below full deflection. Equality must tell values apart
    // that differ by only about 0.00003.
    QTest::newRow("one step short of full is not equal")
        << 0.99996948 << 0.0 << false << "L_X" << 0 << 1.0 << false;
    QTest::newRow("equal to -1 at raw -32767")
        << -1.0 << 0.0 << false << "L_X" << 0 << -1.0 << true;
    QTest::newRow("raw -32768 is not equal to -1")
        << -1.000030517578125 << 0.0 << false << "L_X" << 0 << -1.0 << false;
    QTest::newRow("raw -32768 is below -1")
        << -1.000030517578125 << 0.0 << false << "L_X" << -1 << -1.0 << true;
    QTest::newRow("type 2 never holds") << 1.0 << 0.0 << false << "L_X" << 2 << 0.0 << false;
    QTest::newRow("type -2 never holds") << -1.0 << 0.0 << false << "L_X" << -2 << 0.0 << false;
    QTest::newRow("pressed button equals 1") << 0.0 << 0.0 << true << "B_A" << 0 << 1.0 << true;
    QTest::newRow("pressed button above 0.5") << 0.0 << 0.0 << true << "B_A" << 1 << 0.5 << true;
    QTest::newRow("released button equals 0") << 0.0 << 0.0 << false << "B_A" << 0 << 0.0 << true;
    QTest::newRow("released button is not above 0.5")
        << 0.0 << 0.0 << false << "B_A" << 1 << 0.5 << false;
    // Element "a" carries only its first entry, B_A. B_A2 is in the catalogue but belongs to no
    // element, so it fails even with the button pressed.
    QTest::newRow("second id of the same element never holds")
        << 0.0 << 0.0 << true << "B_A2" << 0 << 1.0 << false;
    QTest::newRow("unknown name") << 1.0 << 1.0 << true << "NOPE" << 0 << 1.0 << false;
    QTest::newRow("entry with an empty element name names nothing")
        << 0.0 << 0.0 << false << "NOTHING" << 0 << 0.0 << false;
    QTest::newRow("ids are case-sensitive") << 0.6 << 0.0 << false << "l_x" << 1 << 0.5 << false;
    // lefty, rightx and righty have no entry; lefty fails, rightx is tried next and holds.
    QTest::newRow("empty name tries every element without entry")
        << 0.0 << 0.9 << false << "" << 1 << 0.5 << true;
    QTest::newRow("empty name with no element passing")
        << 0.0 << 0.2 << false << "" << 1 << 0.5 << false;
}

void tst_Pad::meets()
{
    QFETCH(double, leftxValue);
    QFETCH(double, rightxValue);
    QFETCH(bool, aPressed);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(double, threshold);
    QFETCH(bool, holds);

    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    // The results are not checked, because many rows pass 0 or a released button, which is no
    // change from the start and returns false.
    pad->updateAxis(leftx, leftxValue, 2000);
    pad->updateAxis(rightx, rightxValue, 2000);
    pad->updateButton(buttonA, aPressed, 2000);
    QCOMPARE(pad->meets(name, type, threshold), holds);
}

void tst_Pad::elementsTakeTheFirstButtonEntry()
{
    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    const Button *a = pad->button(buttonA);
    QCOMPARE(a->entry(), &buttons_.entries().at(0));
    QCOMPARE(a->id(), QStringLiteral("B_A"));
    QCOMPARE(a->displayLabel()->text(), QStringLiteral("A"));
    const Button *b = pad->button(buttonB);
    // An element without a BUTTON line still exists and keeps SDL's name "b"; only its id and
    // display text are empty.
    QCOMPARE(b->entry(), nullptr);
    QCOMPARE(b->id(), QString());
    QCOMPARE(b->displayLabel()->text(), QString());
    QCOMPARE(b->nameLabel()->text(), QStringLiteral("b"));
}

void tst_Pad::elementsWithoutCatalogue()
{
    // The pad gets a pointer to this catalogue, so it is declared first and outlives the pad.
    const ButtonCatalogue empty;
    const VirtualGamepad virtualPad;
    const auto pad = openPad(virtualPad, QStringLiteral("CTRL3"), &empty);
    QVERIFY(pad);
    QCOMPARE(pad->axisCount(), 6);
    QCOMPARE(pad->buttonCount(), 26);
    QCOMPARE(pad->lastChangedElem(), nullptr);
    QCOMPARE(pad->axis(leftx)->displayLabel()->text(), QString());
    QVERIFY(!pad->meets(QStringLiteral("L_X"), 0, 0.0));
    // With no entries at all, the empty name covers every element. All of them rest at 0, so the
    // first one tried already equals the threshold.
    QVERIFY(pad->meets(QString(), 0, 0.0));
}

void tst_Pad::caption_data()
{
    QTest::addColumn<QString>("ctrlId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");

    QTest::newRow("matched") << "CTRL3"
                             << "Stick One"
                             << "CTRL3 (Stick One : 1, 0, 0, 0, 0, 0, )";
    QTest::newRow("unmatched") << "No Match"
                               << "Stick One"
                               << "No Match (Stick One : 1, 0, 0, 0, 0, 0, )";
    // If the caption were put together by replacing one placeholder after another, the %2 and %3
    // inside the inserted texts would be replaced as well. They have to come out as written.
    QTest::newRow("percent signs shown as written") << "P%2"
                                                    << "Pad %3 100%"
                                                    << "P%2 (Pad %3 100% : 1, 0, 0, 0, 0, 0, )";
}

void tst_Pad::caption()
{
    QFETCH(QString, ctrlId);
    QFETCH(QString, name);
    QFETCH(QString, caption);

    const VirtualGamepad virtualPad(name);
    const auto pad = openPad(virtualPad, ctrlId);
    QVERIFY(pad);
    QCOMPARE(pad->name(), name);
    QCOMPARE(pad->ctrlId(), ctrlId);
    QCOMPARE(Panel(pad->frame()).caption, caption);
}

// Names from the configuration and from the controller are shown as written: markup in them is
// text, not formatting.
void tst_Pad::labelsShowPlainText_data()
{
    QTest::addColumn<QString>("ctrlId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    // The expected text differs in origin: this one is the display name of the BUTTON line made in
    // the test, the other two are whole captions.
    QTest::newRow("display name") << "CTRL3"
                                  << "Plain Pad"
                                  << "<u>Cross</u>";
    QTest::newRow("controller id in the caption") << "<b>C1</b>"
                                                  << "Plain Pad"
                                                  << "<b>C1</b> (Plain Pad : 1, 0, 0, 0, 0, 0, )";
    QTest::newRow("controller name in the caption")
        << "CTRL3"
        << "<i>Marked</i> Pad"
        << "CTRL3 (<i>Marked</i> Pad : 1, 0, 0, 0, 0, 0, )";
}

void tst_Pad::labelsShowPlainText()
{
    QFETCH(QString, ctrlId);
    QFETCH(QString, name);
    QFETCH(QString, text);

    ConfigStore store;
    store.set(QStringLiteral("BUTTON"), QStringLiteral("B_X"),
              QStringLiteral(R"(B_X "x" "<u>Cross</u>")"));
    ButtonCatalogue catalogue;
    catalogue.load(store);
    const VirtualGamepad virtualPad(name);
    const auto pad = openPad(virtualPad, ctrlId, &catalogue);
    QVERIFY(pad);

    QList<QLabel *> labels = pad->frame()->findChildren<QLabel *>();
    // Labels are found by their exact text, wherever they stand in the panel. text() gives back
    // the markup in either format, so finding the label is not enough and its width has to be
    // checked too.
    labels.removeIf([&text](const QLabel *label) { return label->text() != text; });
    QCOMPARE(labels.size(), 1);
    // Shown as rich text, the markup would vanish and the label would need only the width of
    // the remaining words.
    const QLabel *label = labels.constFirst();
    QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text),
             qPrintable(QStringLiteral("%1 < %2").arg(
                 QString::number(label->sizeHint().width()),
                 QString::number(label->fontMetrics().horizontalAdvance(text)))));
}

void tst_Pad::panelRowsAreSdlIndices()
{
    VirtualGamepad::Shape shape;
    shape.axes = {lefty, lefttrigger};
    shape.buttons = {buttonX, dpup};
    const VirtualGamepad virtualPad(shape);
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    QVERIFY(pad->updateAxis(lefttrigger, 0.5, 2000));
    QVERIFY(pad->updateButton(dpup, true, 2000));

    const Panel panel(pad->frame());
    QVERIFY(panel.axes);
    QVERIFY(panel.buttons);
    // Each element has four labels in its row: SDL name, display name, value and interval. Rows of
    // missing elements stay in the grid but hold nothing, so only two times four items are
    // counted.
    QCOMPARE(panel.axes->count(), 2 * 4);
    // The first three columns are compared and the interval is left out, because its text depends
    // on the changes made and is not what this test is about.
    QTRY_COMPARE(rowTexts(panel.axes, lefty).mid(0, 3), QStringList({"lefty", "", "0"}));
    QTRY_COMPARE(rowTexts(panel.axes, lefttrigger).mid(0, 3),
                 QStringList({"lefttrigger", "Left trigger", "0.5"}));
    QCOMPARE(rowTexts(panel.axes, leftx), QStringList({"", "", "", ""}));
    QCOMPARE(panel.buttons->count(), 2 * 4);
    QTRY_COMPARE(rowTexts(panel.buttons, buttonX).mid(0, 3), QStringList({"x", "Cross", "0"}));
    QTRY_COMPARE(rowTexts(panel.buttons, dpup).mid(0, 3), QStringList({"dpup", "Up", "1"}));
    QCOMPARE(rowTexts(panel.buttons, buttonA), QStringList({"", "", "", ""}));
}

void tst_Pad::panelOfAControllerWithoutAxes()
{
    VirtualGamepad::Shape shape;
    shape.axes = {};
    const VirtualGamepad virtualPad(shape);
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    const Panel panel(pad->frame());
    // The axes grid is there even with nothing in it, so the buttons keep their place in row 2 of
    // the panel.
    QVERIFY(panel.axes);
    QCOMPARE(panel.axes->count(), 0);
    QCOMPARE(panel.buttons->count(), 26 * 4);
    QTRY_COMPARE(rowTexts(panel.buttons, dpup).mid(0, 3), QStringList({"dpup", "Up", "0"}));
}

void tst_Pad::unknownElementsChangeNothing()
{
    VirtualGamepad::Shape shape;
    shape.axes = {leftx, lefty};
    shape.buttons = {buttonA, buttonB, buttonX};
    const VirtualGamepad virtualPad(shape);
    const auto pad = openPad(virtualPad);
    QVERIFY(pad);
    QCOMPARE(pad->axisCount(), 2);
    QCOMPARE(pad->buttonCount(), 3);
    QVERIFY(pad->updateButton(buttonX, true, 2000));
    QVERIFY(!pad->updateAxis(lefttrigger, 1.0, 2100));
    QVERIFY(!pad->updateButton(dpup, true, 2100));
    // SDL's gamepad buttons run from 0 to 25, so 26 belongs to no controller, unlike dpup, which
    // only this one lacks.
    QVERIFY(!pad->updateButton(26, true, 2100));
    QCOMPARE(pad->axis(lefttrigger), nullptr);
    QCOMPARE(pad->button(dpup), nullptr);
    QCOMPARE(pad->lastChangedElem()->id, QStringLiteral("B_X"));
    // A missing button does not count as a released one. Taken as 0 it would lie below 0.5 and the
    // condition would hold.
    QVERIFY(!pad->meets(QStringLiteral("B_UP"), -1, 0.5));
}

void tst_Pad::destructionIsDeferred()
{
    const VirtualGamepad virtualPad;
    auto pad = openPad(virtualPad);
    QVERIFY(pad);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(pad->frame());
    QCOMPARE(layout->count(), 1);
    // QPointers turn null when their object is deleted, so they can tell when that happens after
    // the pad itself is gone.
    const QPointer<QFrame> frame = pad->frame();
    const QPointer<QLabel> label = pad->axis(leftx)->valueLabel();
    const QPointer<const Axis> axis = pad->axis(leftx);

    pad.reset();
    // The handle is closed at once; the widgets wait for the event loop.
    QCOMPARE(SDL_GetGamepadFromID(virtualPad.instanceId()), nullptr);
    QVERIFY(frame);
    QVERIFY(label);
    QVERIFY(axis);
    // Only the frame is waited for. The label and the axis must be gone by the same moment, and
    // the layout must have dropped its item, so no empty room is left in the window.
    QTRY_VERIFY(!frame);
    QVERIFY(!label);
    QVERIFY(!axis);
    QCOMPARE(layout->count(), 0);
}

void tst_Pad::panelDeletedBeforeTheController()
{
    const VirtualGamepad virtualPad;
    auto pad = openPad(virtualPad);
    QVERIFY(pad);
    auto window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(pad->frame());
    const QPointer<const Axis> axis = pad->axis(leftx);

    // The main window goes first and takes the panel with it.
    window.reset();
    // The pad notices that its panel was deleted by someone else and reports null instead of a
    // dangling pointer.
    QCOMPARE(pad->frame(), nullptr);
    // The elements do not belong to the panel, so readings are still taken in without it. The axis
    // goes only after the pad does, again by deferred deletion.
    QVERIFY(pad->updateAxis(leftx, 0.5, 2000));
    pad.reset();
    QTRY_VERIFY(!axis);
}

// The test class with Q_OBJECT is defined in a source file and not in a header, so its moc output
// has to be included after it.
QTEST_MAIN(tst_Pad)
#include "tst_pad.moc"
