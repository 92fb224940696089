// The table windows as they open on a screen narrower than their rows: no wider than the screen's
// room for windows, the long columns cut with the whole text in their tooltips, the short ones
// whole.
#include "app/configstore.h"
#include "mapping/actiontable.h"
#include "mapping/assigntable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "mapping/elidedlabel.h"
#include "motion/jogtable.h"
#include "tablefixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

namespace {

// Every table cell of the window, row by row (the header row not included).
QList<const ElidedLabel *> cells(const TableWindow &window)
{
    QList<const ElidedLabel *> labels;
    // The pointers stay owned by the window, so the list is good only while its table's labels
    // exist.
    for (const ElidedLabel *label : window.findChildren<const ElidedLabel *>())
        labels.append(label);
    return labels;
}

// An example that cannot be opened gives an empty string and no failure here; the rows that append
// to it then run on their own lines alone.
QString exampleText()
{
    QFile example(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    return example.open(QIODevice::ReadOnly) ? QString::fromUtf8(example.readAll()) : QString();
}

} // namespace

// Each test row gets fresh tables from init(), and show() fills them and hands out one of their
// windows. The tables are members so that this window outlives show().
class tst_TableWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void opensWithinTheScreen_data();
    void opensWithinTheScreen();
    void narrowTableOpensWhole();
    void markupInACutCell();

private:
    // Loads the actions and assignments of `config` and shows the window that `which` names.
    TableWindow &show(const QString &config, const QString &which);

    // Members go in reverse order of declaration, so the jog table is destroyed before the
    // catalogues, assignments and actions it was loaded with.
    std::unique_ptr<ActionTable> actions_;
    std::unique_ptr<AssignTable> assigns_;
    std::unique_ptr<ButtonCatalogue> buttons_;
    std::unique_ptr<ControllerCatalogue> controllers_;
    std::unique_ptr<JogTable> jogs_;
};

void tst_TableWindow::init()
{
    // The pattern matches a warning that does not begin with the size hints text, so only that
    // message of a platform plugin is let through. The setting ends with each test function, so it
    // is made here and not once for the class.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints)")));
    // make_unique builds the new table before the old one is destroyed. Dropping the jogs and
    // assignments first means neither is still there when the actions they were loaded with go.
    jogs_.reset();
    assigns_.reset();
    actions_ = std::make_unique<ActionTable>();
    assigns_ = std::make_unique<AssignTable>();
    buttons_ = std::make_unique<ButtonCatalogue>();
    controllers_ = std::make_unique<ControllerCatalogue>();
    jogs_ = std::make_unique<JogTable>();
}

// The reference is valid until the next init() replaces the tables. A failed check does not end
// this method, so callers look at currentTestFailed() before they use the window.
TableWindow &tst_TableWindow::show(const QString &config, const QString &which)
{
    ConfigStore store;
    // QVERIFY leaves by a plain return, which a function returning a reference cannot have; the
    // lambda takes that return.
    [&] { QVERIFY(readConfigText(store, config)); }();
    // The order matters: the assignments are loaded with the actions, and the jogs with the
    // actions and both catalogues.
    actions_->load(store);
    assigns_->load(store, *actions_);
    buttons_->load(store);
    controllers_->load(store);
    jogs_->load(store, *actions_, *buttons_, *controllers_);
    TableWindow *window = &assigns_->window();
    if (which == QLatin1String("Actions"))
        window = &actions_->window();
    else if (which == QLatin1String("Jogs"))
        window = &jogs_->window();
    window->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(window)); }();
    return *window;
}

void tst_TableWindow::opensWithinTheScreen_data()
{
    // The long text grows with the screen: 800 pixels give 200 letters W, which overflow the
    // screen once a W is wider than 4 pixels. A fixed length could fit on a large screen.
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    const QString wide(screenWidth / 4, u'W');
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("which");
    // A text that is cut, and one that is shown whole.
    QTest::addColumn<QString>("cutText");
    QTest::addColumn<QString>("wholeText");

    QTest::newRow("the example's assignments") << exampleText() + "ACTION Long \"" + wide
            + "\" Node Cmd\n"
              "ASSIGN \"Long\" CTRL3 B_X 0 0 Long\n"
                                               << "Assigns"
                                               << "[" + wide + " (Node Cmd)]"
                                               << "CTRL3";
    QTest::newRow("jogs with long commands")
        << exampleText() + "JOG J1 \"X jog\" CTRL3 A_LX Stage2X \"MoveAt {value} " + wide
            + "\" \"Stop " + wide + "\" max=1000\n"
        << "Jogs"
        << "MoveAt {value} " + wide << "CTRL3";
    QTest::newRow("a long command")
        << "ACTION Ac01 Short Shutter \"SetValue " + wide + wide + " end\"\n"
        << "Actions"
        << "SetValue " + wide + wide + " end"
        << "Shutter";
    // Both long columns must give way together, while the short text between them, in the same
    // row, stays whole.
    QTest::newRow("long texts in two columns")
        << "ACTION Ac01 \"" + wide + wide + "\" Shutter \"SetValue " + wide + wide
            + "\"\n"
              "ACTION Ac02 B S C\n"
        << "Actions" << wide + wide << "Shutter";
}

void tst_TableWindow::opensWithinTheScreen()
{
    QFETCH(QString, config);
    QFETCH(QString, which);
    QFETCH(QString, cutText);
    QFETCH(QString, wholeText);

    TableWindow &window = show(config, which);
    if (QTest::currentTestFailed())
        return;
    const QRect room = window.screen()->availableGeometry();
    QVERIFY2(
        window.frameGeometry().width() <= room.width(),
        qPrintable(
            QStringLiteral("%1 wide on %2").arg(window.frameGeometry().width()).arg(room.width())));
    QVERIFY(room.contains(window.frameGeometry().topLeft()));

    // Without these two flags the loop would pass when neither text occurs in the window.
    bool sawCut = false;
    bool sawWhole = false;
    for (const ElidedLabel *cell : cells(window)) {
        // Every cell lies within the window, and says all of its text, shown or in its tooltip.
        QVERIFY(window.rect().contains(QRect(cell->mapTo(&window, QPoint()), cell->size())));
        // A cut text is a beginning of the whole one plus one ellipsis character: "SetVal…"
        // without its last character is "SetVal", which "SetValue 1" starts with. The tooltip can
        // be compared as it is because no text in these rows looks like markup.
        if (cell->isElided()) {
            QVERIFY2(cell->shownText().endsWith(u'…'), qPrintable(cell->shownText()));
            QVERIFY(cell->text().startsWith(cell->shownText().chopped(1)));
            QCOMPARE(cell->toolTip(), cell->text());
        } else {
            QCOMPARE(cell->toolTip(), QString());
        }
        if (cell->text() == cutText) {
            sawCut = true;
            QVERIFY2(cell->isElided(), qPrintable(cell->text()));
        }
        if (cell->text() == wholeText) {
            sawWhole = true;
            QVERIFY2(!cell->isElided(), qPrintable(cell->shownText()));
        }
    }
    QVERIFY(sawCut);
    QVERIFY(sawWhole);
}

// A table that fits opens as wide as its rows want, with nothing cut.
void tst_TableWindow::narrowTableOpensWhole()
{
    TableWindow &window
        = show(QStringLiteral("ACTION Ac01 \"Shutter In\" Shutter \"SetValue 1\"\n"),
               QStringLiteral("Actions"));
    if (QTest::currentTestFailed())
        return;
    // Equal widths show that the screen's limit did not come into play.
    QCOMPARE(window.width(), window.layout()->sizeHint().width());
    QCOMPARE(rowTexts(window, 1, 3), (QStringList {"Shutter In", "Shutter", "SetValue 1"}));
    for (const ElidedLabel *cell : cells(window)) {
        QVERIFY2(!cell->isElided(), qPrintable(cell->shownText()));
        QCOMPARE(cell->toolTip(), QString());
    }
}

// The tooltip of a cut cell shows what looks like markup as written, as the cell does.
void tst_TableWindow::markupInACutCell()
{
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    // The tags stand at the start, so they remain in the part that a cut cell can show. Both the
    // name and the command take this text.
    const QString text = QStringLiteral("<b>bold</b> ") + QString(screenWidth / 3, u'W');
    TableWindow &window = show(QStringLiteral("ACTION Ac01 \"%1\" Node \"%1\"\n").arg(text),
                               QStringLiteral("Actions"));
    if (QTest::currentTestFailed())
        return;
    const QList<const ElidedLabel *> all = cells(window);
    // Either of the two long cells will do, since both hold the same text.
    const auto cut = std::find_if(all.cbegin(), all.cend(),
                                  [](const ElidedLabel *cell) { return cell->isElided(); });
    QVERIFY(cut != all.cend());
    QCOMPARE((*cut)->text(), text);
    QCOMPARE((*cut)->textFormat(), Qt::PlainText);
    // A tooltip that looks like rich text is rendered as such, so the document stands in for what
    // the user reads. Tags left unescaped would vanish here, and "<b>bold</b>" would come back as
    // "bold".
    QTextDocument tip;
    tip.setHtml((*cut)->toolTip());
    QCOMPARE(tip.toPlainText(), text);
}

QTEST_MAIN(tst_TableWindow)
#include "tst_tablewindow.moc"
