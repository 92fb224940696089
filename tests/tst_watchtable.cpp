// WATCH lines: what a line asks for, how a value is shown, and the configuration check naming
// every broken line with its file and line.
#include "app/configstore.h"
#include "mapping/configcheck.h"
#include "readings/watch.h"
#include "readings/watchtable.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Single lines go straight to WatchTable::read, and whole files go through a ConfigStore to both
// ConfigCheck and WatchTable::load, so that what the check reports and what the table drops are
// compared on the same input.
class tst_WatchTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void readsLines_data();
    void readsLines();
    void shownText_data();
    void shownText();
    void checkNamesBrokenLines_data();
    void checkNamesBrokenLines();
    void duplicateIds();
    void exampleLinesAreSound();

private:
    // Writes the lines to a file of their own and reads it into `store`.
    void readFile(const QByteArray &lines, ConfigStore &store, QString &path) const;

    // Removed with its content when the test object goes. Every file the tests write here has the
    // same name, so only the latest one exists.
    QTemporaryDir dir_;
};

void tst_WatchTable::initTestCase()
{
    // A failure here keeps the other tests from running, as none of them could rely on the file
    // they write.
    QVERIFY(dir_.isValid());
}

// The results come back through the parameters because QVERIFY and QCOMPARE need a void function.
// A failure marks the test as failed but returns to the caller, which goes on.
void tst_WatchTable::readFile(const QByteArray &lines, ConfigStore &store, QString &path) const
{
    // Set before anything can fail, since callers build the expected "FILE:LINE: " texts from it.
    path = dir_.filePath(QStringLiteral("watch.cfg"));
    QFile file(path);
    // Truncating matters because the name is reused: the end of a longer earlier file would
    // otherwise follow the new lines.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(lines), lines.size());
    // Closing writes out what is buffered before the store opens the file by its path.
    file.close();
    QVERIFY(store.read(path));
}

void tst_WatchTable::readsLines_data()
{
    // The line as WatchTable::read takes it, without the leading word WATCH.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("ask");
    QTest::addColumn<double>("every");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");

    // Options not given read as event ChangedValue, busy ChangedIsBusy, an empty ask and unit,
    // every 0 and decimals -1. The -1 is needed because 0 is a valid number of decimals.
    QTest::newRow("defaults") << "X \"Stage X\" Stage2X"
                              << "Stage X"
                              << "Stage2X"
                              << "ChangedValue"
                              << "" << 0.0 << "ChangedIsBusy" << -1 << "";
    QTest::newRow("every option") << "X \"Stage X\" pm16.Ax1 event=Moved ask=GetValue every=0.2 "
                                     "busy=Busy decimals=3 unit=mm"
                                  << "Stage X"
                                  << "pm16.Ax1"
                                  << "Moved"
                                  << "GetValue" << 0.2 << "Busy" << 3 << "mm";
    // Both 86400 seconds and 0 decimals are the ends of their ranges and still allowed. The blanks
    // at the end must not be taken for another option.
    QTest::newRow("options in any order, blanks at the end")
        << "T Temperature Cryo unit=K decimals=0 every=86400 ask=GetTemp  "
        << "Temperature"
        << "Cryo"
        << "ChangedValue"
        << "GetTemp" << 86400.0 << "ChangedIsBusy" << 0 << "K";
    QTest::newRow("quoted node with a channel") << "Y \"Y\" \"pm16.Ax2\" decimals=9"
                                                << "Y"
                                                << "pm16.Ax2"
                                                << "ChangedValue"
                                                << "" << 0.0 << "ChangedIsBusy" << 9 << "";
    // Replies and events with these names reach the reading: the panel answers requests only.
    QTest::newRow("names the panel answers as requests")
        << "B Busy Stage2X ask=IsBusy event=Hello busy=Help"
        << "Busy"
        << "Stage2X"
        << "Hello"
        << "IsBusy" << 0.0 << "Help" << -1 << "";
}

void tst_WatchTable::readsLines()
{
    QFETCH(QString, line);
    QFETCH(QString, label);
    QFETCH(QString, node);
    QFETCH(QString, event);
    QFETCH(QString, ask);
    QFETCH(double, every);
    QFETCH(QString, busy);
    QFETCH(int, decimals);
    QFETCH(QString, unit);

    const WatchTable::Reading reading = WatchTable::read(line);
    // Compared first, so that a line that was not understood shows its problems and not just a
    // wrong field.
    QCOMPARE(reading.problems, QStringList());
    const Watch &watch = reading.watch;
    // The id is expected to be the text up to the first blank, which holds as long as no row
    // quotes its id.
    QCOMPARE(watch.id, line.section(u' ', 0, 0));
    QCOMPARE(watch.label, label);
    QCOMPARE(watch.node, node);
    QCOMPARE(watch.event, event);
    QCOMPARE(watch.ask, ask);
    QCOMPARE(watch.every, every);
    QCOMPARE(watch.busy, busy);
    QCOMPARE(watch.decimals, decimals);
    QCOMPARE(watch.unit, unit);
}

void tst_WatchTable::shownText_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("shown");

    QTest::newRow("decimals and unit") << "12.5" << 3 << "mm"
                                       << "12.500 mm";
    QTest::newRow("rounded to the decimals") << "12.34567" << 2 << ""
                                             << "12.35";
    // With -1 the number is not written anew, so the last zero of "12.50" stays.
    QTest::newRow("no decimals: as received") << "12.50" << -1 << "mm"
                                              << "12.50 mm";
    QTest::newRow("zero decimals") << "-3.6" << 0 << "deg"
                                   << "-4 deg";
    QTest::newRow("exponent read as a number") << "1.5e3" << 1 << ""
                                               << "1500.0";
    // Rounding -0.0001 to three places gives a zero that would keep its minus sign as "-0.000";
    // the sign has to go.
    QTest::newRow("small negative is no negative zero") << "-0.0001" << 3 << ""
                                                        << "0.000";
    QTest::newRow("text kept with decimals") << "Moving" << 3 << ""
                                             << "Moving";
    QTest::newRow("text with the unit still gets the unit") << "open" << -1 << "%"
                                                            << "open %";
    // 7.25 is exact in binary and lies right between 7.2 and 7.3, so this row also fixes that a
    // half is rounded up here and not to the even digit.
    QTest::newRow("blanks around trimmed") << "  7.25 " << 1 << "V"
                                           << "7.3 V";
    // Qt reads "nan" as a valid double, so a successful conversion alone does not make a text a
    // number to format.
    QTest::newRow("nan stays text") << "nan" << 2 << ""
                                    << "nan";
    // The limit is 40 characters with the ellipsis counted: 39 letters and the one sign.
    QTest::newRow("long text bounded")
        << QString(100, u'a') << -1 << "" << QString(39, u'a') + QChar(0x2026);
    // Written out with three decimals this would take 301 digits, a point and 3 more, 305
    // characters in all.
    QTest::newRow("number too long written out is kept as received") << "1e300" << 3 << "mm"
                                                                     << "1e300 mm";
}

void tst_WatchTable::shownText()
{
    QFETCH(QString, received);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(QString, shown);

    Watch watch;
    watch.decimals = decimals;
    watch.unit = unit;
    QCOMPARE(watch.shownText(received), shown);
}

// Each broken line is named, with its file and line, by the check the program runs at start and
// with -check; a line with problems is then left out of the table.
void tst_WatchTable::checkNamesBrokenLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("messages"); // after "FILE:LINE: "

    // Id, label and node are sound and a blank ends the text, so a row adds only its options and
    // any finding comes from them.
    const QByteArray head = "WATCH X \"Stage X\" Stage2X ";
    QTest::newRow("sound line") << head + "ask=GetValue every=1 decimals=3 unit=mm"
                                << QStringList();
    QTest::newRow("no node") << QByteArray("WATCH X \"Stage X\"") << QStringList {"no node"};
    QTest::newRow("nothing at all") << QByteArray("WATCH") << QStringList {"no id", "no node"};
    QTest::newRow("unknown option")
        << head + "speed=3" << QStringList {"unknown option \"speed=3\""};
    // A known name without "=" is reported in the same words as an unknown one.
    QTest::newRow("option without a value")
        << head + "decimals" << QStringList {"unknown option \"decimals\""};
    QTest::newRow("every below 0.2")
        << head + "ask=GetValue every=0.1"
        << QStringList {"every \"0.1\" is not a number of seconds from 0.2 to 86400"};
    QTest::newRow("every not a number")
        << head + "ask=GetValue every=often"
        << QStringList {"every \"often\" is not a number of seconds from 0.2 to 86400"};
    // Like "nan", "inf" converts to a double without an error, so it has to be turned down by the
    // range.
    QTest::newRow("every infinite")
        << head + "ask=GetValue every=inf"
        << QStringList {"every \"inf\" is not a number of seconds from 0.2 to 86400"};
    QTest::newRow("every without ask")
        << head + "every=1" << QStringList {"every= without ask=: there is no query to repeat"};
    QTest::newRow("decimals 10") << head
            + "decimals=10" << QStringList {"decimals \"10\" is not a whole number from 0 to 9"};
    QTest::newRow("decimals not whole") << head
            + "decimals=1.5" << QStringList {"decimals \"1.5\" is not a whole number from 0 to 9"};
    QTest::newRow("empty event name") << head + "event=" << QStringList {"event= gives no name"};
    QTest::newRow("empty ask") << head + "ask=" << QStringList {"ask= gives no name"};
    // Findings follow the order of the options, except that the missing ask comes last: ask= may
    // stand after every=, so this is known only at the end of the line. The one every=0 thus gives
    // two findings.
    QTest::newRow("several problems on one line")
        << head + "every=0 decimals=x colour=red"
        << QStringList {"every \"0\" is not a number of seconds from 0.2 to 86400",
                        "decimals \"x\" is not a whole number from 0 to 9",
                        "unknown option \"colour=red\"",
                        "every= without ask=: there is no query to repeat"};
}

void tst_WatchTable::checkNamesBrokenLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, messages);

    ConfigStore store;
    QString path;
    // The WATCH line is the second line of the file.
    readFile("Name_On_STARS Vexlor\n" + line + "\n", store, path);
    QStringList expected;
    for (const QString &message : std::as_const(messages))
        expected.append(path + QStringLiteral(":2: ") + message);
    // The whole list is compared, so a finding about the first line, or one too many about the
    // second, fails the row too.
    QCOMPARE(ConfigCheck(store).findings(), expected);

    // An empty list counts as usable, since all_of is true when there is nothing to test. A
    // message that starts with "warning: " does not keep a line out of the table.
    const bool usable = std::all_of(messages.cbegin(), messages.cend(), [](const QString &m) {
        return m.startsWith(QLatin1String("warning: "));
    });
    // Must be set before load(), and only for a line that is dropped: a message announced here
    // that never arrives fails the test.
    if (!usable)
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^WATCH .* left out: ")));
    WatchTable table;
    table.load(store);
    QCOMPARE(int(table.entries().size()), usable ? 1 : 0);
}

// The first line with an id that the table takes keeps it; a broken line takes no id.
void tst_WatchTable::duplicateIds()
{
    ConfigStore store;
    QString path;
    // The second line loses to the first X. The third is broken and leaves Y free, so the fourth
    // is taken and has no finding.
    readFile("WATCH X \"Stage X\" Stage2X decimals=1\n"
             "WATCH X \"Again\" Stage2Y\n"
             "WATCH Y \"Broken\" Stage2Y every=1\n"
             "WATCH Y \"Y\" Stage2Y unit=mm\n",
             store, path);
    QCOMPARE(ConfigCheck(store).findings(),
             QStringList({path + ":2: an earlier WATCH line has the id \"X\"",
                          path + ":3: every= without ask=: there is no query to repeat"}));

    // A plain string must equal the whole message, so these two also fix its wording: the id in
    // quotes, then the reason as the check gives it, without file and line.
    QTest::ignoreMessage(QtDebugMsg,
                         "WATCH \"X\" left out: an earlier WATCH line has the id \"X\"");
    QTest::ignoreMessage(QtDebugMsg,
                         "WATCH \"Y\" left out: every= without ask=: there is no query to repeat");
    WatchTable table;
    table.load(store);
    QCOMPARE(int(table.entries().size()), 2);
    // Entries keep the order of the file, with the dropped lines leaving no gap.
    QCOMPARE(table.entries().at(0).label, QStringLiteral("Stage X"));
    QCOMPARE(table.entries().at(1).label, QStringLiteral("Y"));
    QCOMPARE(table.entries().at(1).unit, QStringLiteral("mm"));
}

// The example keeps its WATCH lines commented out; taken in, each is read without a finding.
void tst_WatchTable::exampleLinesAreSound()
{
    QFile example(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    QVERIFY(example.open(QIODevice::ReadOnly));
    QByteArray lines;
    for (const QByteArray &line : example.readAll().split('\n')) {
        // Only lines with "#WATCH " at the very start count, so other remarks that mention the
        // word are passed over; mid(1) takes off the "#".
        if (line.startsWith("#WATCH "))
            lines += line.mid(1) + '\n';
    }
    // Each line taken adds one line end, so this counts the lines. Without it an example that lost
    // them all would pass. A change in their number has to be made here and in the last
    // comparison.
    QCOMPARE(lines.count('\n'), 4);
    ConfigStore store;
    QString path;
    readFile(lines, store, path);
    QCOMPARE(ConfigCheck(store).findings(), QStringList());
    WatchTable table;
    table.load(store);
    QCOMPARE(int(table.entries().size()), 4);
}

QTEST_GUILESS_MAIN(tst_WatchTable)
#include "tst_watchtable.moc"
