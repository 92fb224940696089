/*
 * Config text goes through a ConfigStore into the button and controller catalogues, and the
 * resulting entries and table windows are compared with expected records. The table-driven tests
 * share one path: readConfigText fills a store, Catalogues::load hands it to both catalogues, then
 * records() and compareRows() look at the one chosen by key. Separate tests cover lookup by
 * element name, the windows before any load, and repeated loads. Stores and catalogues are local
 * to each run, so no entries carry over from one data row to the next.
 */
#include "app/configstore.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "tablefixture.h"

#include <QLabel>
#include <QtTest>

using Records = QList<QStringList>; // id, second item, third item

namespace {

// Both catalogues read from one store; `key` picks the one a case looks at.
struct Catalogues
{
    ButtonCatalogue buttons;
    ControllerCatalogue controllers;

    void load(const ConfigStore &store)
    {
        buttons.load(store);
        controllers.load(store);
    }

    // The returned window belongs to its catalogue, so this object must outlive the reference. A
    // key other than exactly "BUTTON" selects the controllers, here and in the two methods below.
    [[nodiscard]] const TableWindow &window(const QString &key) const
    {
        return key == QLatin1String("BUTTON") ? buttons.window() : controllers.window();
    }

    // Flattens both entry types to three strings in catalogue order, so one QCOMPARE can check
    // ids, values and ordering for either catalogue.
    [[nodiscard]] Records records(const QString &key) const
    {
        Records records;
        if (key == QLatin1String("BUTTON")) {
            for (const ButtonEntry &entry : buttons.entries())
                records.append({entry.id, entry.elementName, entry.displayName});
        } else {
            for (const ControllerEntry &entry : controllers.entries())
                records.append({entry.id, entry.namePattern, entry.infoPattern});
        }
        return records;
    }

    // The texts of the labels each record holds, which must be the cells of its row.
    [[nodiscard]] QList<QStringList> labelTexts(const QString &key) const
    {
        QList<QStringList> texts;
        if (key == QLatin1String("BUTTON")) {
            for (const ButtonEntry &entry : buttons.entries())
                texts.append({entry.elementLabel->text(), entry.displayLabel->text()});
        } else {
            for (const ControllerEntry &entry : controllers.entries())
                texts.append({entry.nameLabel->text(), entry.infoLabel->text()});
        }
        return texts;
    }
};

// The window shows the second and third items of each record, never the id.
void compareRows(const Catalogues &catalogues, const QString &key, const Records &expected)
{
    const TableWindow &window = catalogues.window(key);
    const QList<QStringList> labels = catalogues.labelTexts(key);
    QCOMPARE(labels.size(), expected.size());
    QCOMPARE(window.entryCount(), expected.size());
    // Row 0 holds the column headings, so record i is in row i + 1. The third text read must be
    // empty, which shows that nothing is put beyond the two value columns.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rowTexts(window, i + 1, 3),
                 QStringList({expected.at(i).at(1), expected.at(i).at(2), QString()}));
    // The row after the last record must be blank. With two records, rows 1 and 2 are compared
    // above and row 3 is checked here; with none, row 1 is.
    QCOMPARE(rowTexts(window, expected.size() + 1, 2), QStringList({"", ""}));
}

} // namespace

// Qt Test pairs each slot with the one of the same name plus "_data" and runs it once per row
// added there. Renaming one of a pair without the other breaks that link.
class tst_Catalogues : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void entries_data();
    void entries();
    void duplicateIds_data();
    void duplicateIds();
    void findByElementName();
    void windows();
    void loadsOnlyOnce();
};

void tst_Catalogues::init()
{
    // The setting lasts for a single test run, so it is made in init(), which Qt Test calls before
    // each one. The negative lookahead matches every warning except those starting with the given
    // text, which some platform plugins print when a window has no real screen behind it.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints)")));
}

void tst_Catalogues::entries_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("config");
    QTest::addColumn<Records>("expected");

    // Values are streamed in the order of the columns above: key, config, expected.
    QTest::newRow("button: quoted items lose their quotes")
        << "BUTTON"
        << R"(BUTTON B_A    "a"             "A")" << Records {{"B_A", "a", "A"}};
    QTest::newRow("button: display name with blanks")
        << "BUTTON"
        << R"(BUTTON B_LS "leftshoulder" "L Shoulder")"
        << Records {{"B_LS", "leftshoulder", "L Shoulder"}};
    QTest::newRow("button: missing items are empty")
        << "BUTTON"
        << "BUTTON B_A\nBUTTON B_B b" << Records {{"B_A", "", ""}, {"B_B", "b", ""}};
    QTest::newRow("button: items after the third ignored")
        << "BUTTON"
        << "BUTTON B_A a A extra # comment" << Records {{"B_A", "a", "A"}};
    // Ids are case-sensitive, unlike the line keys, which a later row writes as "button" and
    // "Button".
    QTest::newRow("button: ids differing in case are two entries")
        << "BUTTON"
        << "BUTTON B_A a A\nBUTTON b_a b B" << Records {{"B_A", "a", "A"}, {"b_a", "b", "B"}};
    // Only the id has to be unique; a repeated element name still gives a second entry.
    QTest::newRow("button: same element under two ids")
        << "BUTTON"
        << "BUTTON B_A a A\nBUTTON B_A2 a Other"
        << Records {{"B_A", "a", "A"}, {"B_A2", "a", "Other"}};
    // Y comes before X in the text and must stay first, so sorting the entries would fail here.
    // The CONTROLLER line between them must not end up among the buttons.
    QTest::newRow("button: file order, key in any case")
        << "BUTTON"
        << "button B_Y y Y\nCONTROLLER C * *\nButton B_X x X"
        << Records {{"B_Y", "y", "Y"}, {"B_X", "x", "X"}};
    QTest::newRow("button: no lines") << "BUTTON"
                                      << "ACTION Ac01 a" << Records {};

    QTest::newRow("controller: quoted patterns lose their quotes")
        << "CONTROLLER"
        << R"(CONTROLLER CTRL3 "*"       "*")" << Records {{"CTRL3", "*", "*"}};
    QTest::newRow("controller: same patterns under two ids")
        << "CONTROLLER"
        << "CONTROLLER CTRL3 \"*\" \"*\"\nCONTROLLER CTRL4 \"*\" \"*\""
        << Records {{"CTRL3", "*", "*"}, {"CTRL4", "*", "*"}};
    // Commas do not split a quoted item: "*, 1118, *" arrives as one pattern with its blanks kept.
    QTest::newRow("controller: info pattern with blanks and commas")
        << "CONTROLLER"
        << R"(CONTROLLER CTRL3 "Xbox*"  "*, 1118, *")"
        << Records {{"CTRL3", "Xbox*", "*, 1118, *"}};
    QTest::newRow("controller: missing items are empty")
        << "CONTROLLER"
        << "CONTROLLER CTRL3" << Records {{"CTRL3", "", ""}};
    QTest::newRow("controller: no lines") << "CONTROLLER"
                                          << "BUTTON B_A a A" << Records {};
}

void tst_Catalogues::entries()
{
    QFETCH(QString, key);
    QFETCH(QString, config);
    QFETCH(Records, expected);

    ConfigStore store;
    QVERIFY(readConfigText(store, config));
    Catalogues catalogues;
    catalogues.load(store);

    QCOMPARE(catalogues.records(key), expected);
    compareRows(catalogues, key, expected);
}

void tst_Catalogues::duplicateIds_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<Records>("expected");

    // The first entry for an id wins. B_A is repeated after B_B, so a check against just the
    // previous line would miss it, and the values x and X must not replace a and A.
    QTest::newRow("button")
        << "BUTTON"
        << "BUTTON B_A a A\nBUTTON B_B b B\nBUTTON B_A x X"
        << QStringList {R"(The same buttn of id "B_A" has already been registered)"}
        << Records {{"B_A", "a", "A"}, {"B_B", "b", "B"}};
    // One message is expected per rejected line: three lines with the same id give one entry and
    // two messages.
    QTest::newRow("button repeated twice")
        << "BUTTON"
        << "BUTTON B_A a A\nBUTTON B_A x X\nBUTTON B_A y Y"
        << QStringList {R"(The same buttn of id "B_A" has already been registered)",
                        R"(The same buttn of id "B_A" has already been registered)"}
        << Records {{"B_A", "a", "A"}};
    QTest::newRow("controller")
        << "CONTROLLER"
        << "CONTROLLER CTRL3 \"*\" \"*\"\nCONTROLLER CTRL3 Pad* \"*, 1*\""
        << QStringList {R"(The same controller of id "CTRL3" has already been registered)"}
        << Records {{"CTRL3", "*", "*"}};
}

void tst_Catalogues::duplicateIds()
{
    QFETCH(QString, key);
    QFETCH(QString, config);
    QFETCH(QStringList, messages);
    QFETCH(Records, expected);

    ConfigStore store;
    QVERIFY(readConfigText(store, config));
    // Expectations must be set before load(), which is when the messages appear. Each call covers
    // one occurrence, and the test fails if one never comes. The text is matched in full, so it
    // has to change together with the catalogue's wording.
    for (const QString &message : std::as_const(messages))
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
    Catalogues catalogues;
    catalogues.load(store);

    QCOMPARE(catalogues.records(key), expected);
    compareRows(catalogues, key, expected);
}

void tst_Catalogues::findByElementName()
{
    ConfigStore store;
    QVERIFY(readConfigText(store,
                           "BUTTON B_A a A\nBUTTON B_X x X\nBUTTON B_A2 a Again\n"
                           "BUTTON B_NONE \"\" Nothing\nBUTTON B_ONLY\n"));
    ButtonCatalogue buttons;
    buttons.load(store);

    // Addresses are compared, so the lookup must return the stored entry itself and not an equal
    // copy. Both B_A and B_A2 name element "a", and the earlier one at index 0 is found. "A" finds
    // nothing because case counts.
    QCOMPARE(buttons.findByElementName("a"), &buttons.entries().at(0));
    QCOMPARE(buttons.findByElementName("x"), &buttons.entries().at(1));
    QCOMPARE(buttons.findByElementName("A"), nullptr);
    QCOMPARE(buttons.findByElementName("dpup"), nullptr);
    // Entries without an element name stay listed but name no element.
    QCOMPARE(int(buttons.entries().size()), 5);
    QCOMPARE(buttons.findByElementName(""), nullptr);
    QCOMPARE(buttons.findByElementName(QString()), nullptr);
}

void tst_Catalogues::windows()
{
    ButtonCatalogue buttons;
    ControllerCatalogue controllers;

    // Nothing has been loaded here, so titles and headings must be set on construction. The
    // windows must also be top-level and stay hidden until something shows them.
    QCOMPARE(buttons.window().windowTitle(), QStringLiteral("Buttons"));
    QCOMPARE(rowTexts(buttons.window(), 0, 2), QStringList({"ID of Button", "Name of Button"}));
    QVERIFY(buttons.window().isWindow());
    QVERIFY(!buttons.window().isVisible());
    QCOMPARE(controllers.window().windowTitle(), QStringLiteral("Controllers"));
    QCOMPARE(rowTexts(controllers.window(), 0, 2), QStringList({"Type Id", "Other Info"}));
    QVERIFY(controllers.window().isWindow());
    QVERIFY(!controllers.window().isVisible());
}

void tst_Catalogues::loadsOnlyOnce()
{
    ConfigStore first;
    QVERIFY(readConfigText(first, "BUTTON B_A a A\nCONTROLLER CTRL3 * *\n"));
    ConfigStore second;
    // The second store uses new ids on purpose. With repeated ids, duplicate rejection alone could
    // keep the count at 1; here a second load that took effect would add B_B and CTRL4.
    QVERIFY(readConfigText(second, "BUTTON B_B b B\nCONTROLLER CTRL4 * *\n"));
    Catalogues catalogues;
    catalogues.load(first);
    catalogues.load(second);
    // Loading the same store again must not report the ids as duplicates either.
    catalogues.load(first);

    QCOMPARE(catalogues.records("BUTTON"), Records({{"B_A", "a", "A"}}));
    QCOMPARE(catalogues.records("CONTROLLER"), Records({{"CTRL3", "*", "*"}}));
    QCOMPARE(catalogues.window("BUTTON").entryCount(), 1);
    QCOMPARE(catalogues.window("CONTROLLER").entryCount(), 1);
}

// The catalogues hold widgets, which need an application object first. This macro creates it
// before running the slots. The moc include below is needed because the Q_OBJECT class is defined
// in a source file.
QTEST_MAIN(tst_Catalogues)
#include "tst_catalogues.moc"
