/*
 * Checks how the program picks its interface language and what the Japanese catalogue holds. The
 * decision rows turn short text lines into a ConfigStore and pass it with a program path to
 * japaneseWanted(), so no real command line or settings file is needed. The catalogue rows look up
 * context and source pairs in a QTranslator. Each row builds its own store or translator, so rows
 * share no state and may run in any order.
 */
#include "app/configstore.h"
#include "app/language.h"

#include <QTest>
#include <QTranslator>

class tst_Language : public QObject
{
    Q_OBJECT

private slots:
    void decision_data();
    void decision();
    void catalogue_data();
    void catalogue();
};

void tst_Language::decision_data()
{
    // Store lines as "key value"; an absent value is written as the key alone.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("japanese");

    const QString plain = QStringLiteral("/opt/lab/Vexlor");
    QTest::newRow("nothing said: Japanese") << QStringList {} << plain << true;
    QTest::newRow("lang English") << QStringList {"lang English"} << plain << false;
    // Key and value both differ in case from the row above, yet English must still be chosen; the
    // switches further down do depend on case.
    QTest::newRow("lang eNGLISH") << QStringList {"LANG eNGLISH"} << plain << false;
    QTest::newRow("lang Japanese") << QStringList {"lang Japanese"} << plain << true;
    QTest::newRow("lang other word") << QStringList {"lang Deutsch"} << plain << true;
    QTest::newRow("lang without value") << QStringList {"lang"} << plain << true;
    QTest::newRow("last lang wins")
        << QStringList {"lang English", "lang Japanese"} << plain << true;
    QTest::newRow("name Vexlore beats lang Japanese")
        << QStringList {"lang Japanese"} << "/opt/lab/Vexlore" << false;
    QTest::newRow("name Vexlorj beats lang English")
        << QStringList {"lang English"} << "/opt/lab/Vexlorj" << true;
    QTest::newRow("name with a suffix counts without it")
        << QStringList {} << "C:/lab/Vexlore.exe" << false;
    // Cutting only the last suffix would leave "Vexlore.v2", which is not a known name, and the
    // empty store would then give Japanese.
    QTest::newRow("everything from the first dot is dropped")
        << QStringList {} << "/opt/lab/Vexlore.v2.bin" << false;
    QTest::newRow("name Vexlorx follows lang")
        << QStringList {"lang English"} << "/x/Vexlorx" << false;
    // Only one character after "Vexlor" may decide: were the j read here, the result would be
    // Japanese despite the lang line.
    QTest::newRow("name with two more characters follows lang")
        << QStringList {"lang English"} << "/x/Vexlorje" << false;
    QTest::newRow("name in other case is not the program")
        << QStringList {} << "/x/vexlore" << true;
    QTest::newRow("upper-case E is no choice") << QStringList {} << "/x/VexlorE" << true;
    QTest::newRow("-e beats lang and name")
        << QStringList {"-e", "lang Japanese"} << "/x/Vexlorj" << false;
    // Switch, lang and name all ask for English here, so only -j can make this row true.
    QTest::newRow("-j beats -e") << QStringList {"-e", "-j", "lang English"} << "/x/Vexlore"
                                 << true;
    QTest::newRow("-E counts only in lower case") << QStringList {"-E"} << plain << true;
    // The lang line is needed: without it the default is Japanese too, and an accepted -J would go
    // unnoticed.
    QTest::newRow("-J counts only in lower case")
        << QStringList {"-J", "lang English"} << plain << false;
}

void tst_Language::decision()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, program);
    QFETCH(bool, japanese);

    ConfigStore store;
    for (const QString &line : lines) {
        // "lang English" gives key "lang" and value "English"; "lang" alone gives an empty value
        // and a null third argument. Lines are set in list order, which the "last lang wins" row
        // depends on.
        const QString key = line.section(u' ', 0, 0);
        const QString value = line.section(u' ', 1);
        store.set(key, value, value.isEmpty() ? QString() : QLatin1Char(' ') + value);
    }
    QCOMPARE(japaneseWanted(store, program), japanese);
}

void tst_Language::catalogue_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");

    // Source texts are lookup keys, so they must match the catalogue letter for letter, odd
    // spellings included.
    QTest::newRow("Body Do Nothin") << "Body"
                                    << "Do Nothin" << QStringLiteral("何もしない");
    QTest::newRow("Stars Action") << "Stars"
                                  << "Action" << QStringLiteral("動作");
    QTest::newRow("Stars Key File Name") << "Stars"
                                         << "Key File Name" << QStringLiteral("keyファイル名");
    QTest::newRow("Stars Name on Stares") << "Stars"
                                          << "Name on Stares" << QStringLiteral("Stars名");
    QTest::newRow("Stars Port") << "Stars"
                                << "Port" << QStringLiteral("ポート");
    QTest::newRow("Stars Status") << "Stars"
                                  << "Status" << QStringLiteral("状態");
    QTest::newRow("Stars Corvane") << "Stars"
                                   << "Corvane"
                                   << "Vexlor";
    QTest::newRow("Stars Corvane.key") << "Stars"
                                       << "Corvane.key"
                                       << "Vexlor.key";
    // Untranslated entries give nothing, so the source text is shown.
    QTest::newRow("Stars Host") << "Stars"
                                << "Host"
                                << "";
    QTest::newRow("ConnectStat Connected") << "ConnectStat"
                                           << "Connected"
                                           << "";
    // "Port" has a translation under Stars; the context is part of the key, so it must not leak
    // into LogArea.
    QTest::newRow("Port in another context") << "LogArea"
                                             << "Port"
                                             << "";
}

void tst_Language::catalogue()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);

    QTranslator translator;
    // The leading colon names a Qt resource, so the directory argument is not used and the
    // catalogue must be built into the test program.
    QVERIFY(translator.load(QStringLiteral(":Vexlor_ja_JP"), QStringLiteral("/nonexistent")));
    // The translator is asked directly, not through tr(), which would fall back to the source text
    // and hide a missing entry.
    QCOMPARE(translator.translate(qPrintable(context), qPrintable(source)), translation);
}

QTEST_GUILESS_MAIN(tst_Language)
#include "tst_language.moc"
