// The main window as a screen reader reads it while controllers come and go. A reader (an AT-SPI
// client) reads how many children an object has and then asks for each child by position, in
// separate requests, with the program's event loop running in between; positions it learnt
// before a change are asked after it. The reader here does the same through the interfaces Qt
// hands to the platform's accessibility bridge, identifying objects by their unique ids as the
// bridge does in its object paths.
#include "app/configstore.h"
#include "mapping/body.h"
#include "mapping/scrollareaaccessible.h"
#include "tests/panelprobe.h"
#include "tests/virtualgamepad.h"
#include "tools/starslite/starsserver.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// What a reader remembers of an object between two requests.
struct Seen
{
    QAccessible::Id id = 0;
    int childCount = 0;
    QString name;
};

// Reads every object below `iface` as a reader walks a window: its name, its text if it has
// any, then each child by position. Returns false when a child it was told of is missing or
// unusable.
bool readTree(QAccessibleInterface *iface, QList<Seen> &seen, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 40)
        return false;
    Seen node {QAccessible::uniqueId(iface), iface->childCount(), iface->text(QAccessible::Name)};
    if (QAccessibleTextInterface *text = iface->textInterface())
        text->text(0, text->characterCount());
    seen.append(node);
    for (int i = 0; i < node.childCount; ++i) {
        if (!readTree(iface->child(i), seen, depth + 1))
            return false;
    }
    return true;
}

// Shows `area` with the given scroll bar policies through the program's interface for scroll
// areas; false when the window never showed.
bool showScrollArea(QScrollArea &area, Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical)
{
    ScrollAreaAccessible::install();
    area.setHorizontalScrollBarPolicy(horizontal);
    area.setVerticalScrollBarPolicy(vertical);
    area.resize(200, 150);
    area.show();
    return QTest::qWaitForWindowExposed(&area);
}

} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readerWithOldPositionsWhileControllersComeAndGo();

    void scrollAreaChildren_data();
    void scrollAreaChildren();
    void scrollAreaLosingItsBars();
    void textEditKeepsItsTextInterface();
};

void tst_Accessibility::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
    // As when a reader starts. The offscreen platform has no bridge to a reader, so
    // QAccessible::isActive() stays false; the interfaces are Qt's all the same, and the reader
    // below stands in for the bridge.
    QAccessible::setActive(true);
}

// Each round plugs a controller in, holds a button and a stick, lets the reader walk the window,
// unplugs the controller and then asks every object the reader saw for the children at the
// positions it saw. The window is sized so that a controller's panel squeezes the log panel and
// its scroll bars come and go with the panel.
void tst_Accessibility::readerWithOldPositionsWhileControllersComeAndGo()
{
    StarsServer server;
    QVERIFY(server.listen());
    const QString port = QString::number(server.port());
    ConfigStore store;
    store.set(QStringLiteral("STARS_Server"), QStringLiteral("127.0.0.1"),
              QStringLiteral("127.0.0.1"));
    store.set(QStringLiteral("STARS_Port"), port, port);
    Body body(store);
    body.resize(700, 900);
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));

    constexpr int rounds = 25;
    int lostChildren = 0;
    for (int round = 0; round < rounds; ++round) {
        VirtualGamepad pad;
        QVERIFY(pad.isAttached());
        QTRY_COMPARE(body.padsLayout_->count(), 1);
        QLabel *valueA = panelValueLabel(body, 0, QStringLiteral("a"));
        QVERIFY(valueA);
        QVERIFY(pad.setButton(0, true));
        QVERIFY(pad.setAxis(0, 20000));
        QTRY_COMPARE(valueA->text(), QStringLiteral("1"));
        // The panel laid out and shown, as the reader finds it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        QList<Seen> before;
        QVERIFY2(readTree(QAccessible::queryAccessibleInterface(&body), before),
                 qPrintable(QStringLiteral("round %1, with the controller").arg(round)));

        QVERIFY(pad.detach());
        QTRY_COMPARE(body.padsLayout_->count(), 0);
        // The panel's widgets gone and the window laid out again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        for (const Seen &node : std::as_const(before)) {
            QAccessibleInterface *iface = QAccessible::accessibleInterface(node.id);
            // The bridge answers nothing for objects that are gone; neither does this reader.
            if (!iface || !iface->isValid())
                continue;
            const int now = iface->childCount();
            if (now < node.childCount)
                ++lostChildren;
            for (int i = 0; i < node.childCount; ++i) {
                QAccessibleInterface *child = iface->child(i);
                const QString where = QStringLiteral("round %1, child %2 of %3 \"%4\" (%5 now)")
                                          .arg(round)
                                          .arg(i)
                                          .arg(node.childCount)
                                          .arg(node.name)
                                          .arg(now);
                if (i >= now) {
                    QVERIFY2(!child, qPrintable(where));
                } else {
                    QVERIFY2(child && child->isValid(), qPrintable(where));
                    QVERIFY2(child->object(), qPrintable(where));
                    child->text(QAccessible::Name);
                }
            }
        }
        QList<Seen> after;
        QVERIFY2(readTree(QAccessible::queryAccessibleInterface(&body), after),
                 qPrintable(QStringLiteral("round %1, without the controller").arg(round)));
    }
    // Otherwise the rounds never asked for a position that had gone.
    QVERIFY2(lostChildren > 0, "no object the reader saw lost children when a panel left");
}

// Rows: the scroll bar policies, and how many parts a reader is told of (the viewport, then each
// scroll bar shown).
void tst_Accessibility::scrollAreaChildren_data()
{
    QTest::addColumn<Qt::ScrollBarPolicy>("horizontal");
    QTest::addColumn<Qt::ScrollBarPolicy>("vertical");
    QTest::addColumn<int>("parts");

    QTest::newRow("no scroll bars") << Qt::ScrollBarAlwaysOff << Qt::ScrollBarAlwaysOff << 1;
    QTest::newRow("vertical bar") << Qt::ScrollBarAlwaysOff << Qt::ScrollBarAlwaysOn << 2;
    QTest::newRow("horizontal bar") << Qt::ScrollBarAlwaysOn << Qt::ScrollBarAlwaysOff << 2;
    QTest::newRow("both bars") << Qt::ScrollBarAlwaysOn << Qt::ScrollBarAlwaysOn << 3;
}

void tst_Accessibility::scrollAreaChildren()
{
    QFETCH(Qt::ScrollBarPolicy, horizontal);
    QFETCH(Qt::ScrollBarPolicy, vertical);
    QFETCH(int, parts);

    QScrollArea area;
    QVERIFY(showScrollArea(area, horizontal, vertical));

    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&area);
    QVERIFY(iface && iface->isValid());
    QCOMPARE(iface->childCount(), parts);
    QCOMPARE(iface->child(0)->object(), area.viewport());
    for (int i = 0; i < parts; ++i) {
        QAccessibleInterface *child = iface->child(i);
        QVERIFY(child && child->isValid());
        QCOMPARE(iface->indexOfChild(child), i);
        QCOMPARE(child->parent(), iface);
    }
    for (const int outside : {-1, parts, parts + 1, parts + 40})
        QVERIFY2(!iface->child(outside), qPrintable(QString::number(outside)));
}

// A reader that counted the parts while both bars were shown asks for them after the bars hid.
void tst_Accessibility::scrollAreaLosingItsBars()
{
    QScrollArea area;
    QVERIFY(showScrollArea(area, Qt::ScrollBarAlwaysOn, Qt::ScrollBarAlwaysOn));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&area);
    QVERIFY(iface);
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    QCOMPARE(iface->childCount(), 3);
    QAccessibleInterface *verticalPart = iface->child(2);
    QVERIFY(verticalPart);
    QCOMPARE(verticalPart->object(), area.verticalScrollBar()->parentWidget());

    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QTRY_VERIFY(!area.verticalScrollBar()->isVisible());

    iface = QAccessible::accessibleInterface(id);
    QVERIFY(iface && iface->isValid());
    QCOMPARE(iface->childCount(), 1);
    QVERIFY(!iface->child(1));
    QVERIFY(!iface->child(2));
    QCOMPARE(iface->indexOfChild(verticalPart), -1);
}

// Text edits are scroll areas too; a reader must still get their text.
void tst_Accessibility::textEditKeepsItsTextInterface()
{
    ScrollAreaAccessible::install();
    QPlainTextEdit edit;
    edit.setPlainText(QStringLiteral("first line\nsecond line"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&edit);
    QVERIFY(iface);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("first line\nsecond line"));
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
