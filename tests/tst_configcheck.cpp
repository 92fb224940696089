// The configuration check: every mistake named with its file and line, in reading order, and
// shown in the main window's log at start.
#include "app/configstore.h"
#include "mapping/body.h"
#include "mapping/configcheck.h"
#include "messagecapture.h"
#include "tests/virtualgamepad.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTranslator>
#include <memory>

// Apart from exampleIsClean(), the tests write small configuration files into a temporary
// directory, read them into a ConfigStore and look at what ConfigCheck::findings() returns. The
// start-up tests build a Body from the store instead and read its log panel. In the tables a row's
// line is placed so that its number is known beforehand. Whole lists are compared, so a finding
// too many fails a row just as a missing one does.
class tst_ConfigCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void findings_data();
    void findings();
    void wholeFiles_data();
    void wholeFiles();
    void exampleIsClean();
    void commandLine_data();
    void commandLine();
    void knownKeysAreRead();
    void nonFiniteNumbers_data();
    void nonFiniteNumbers();
    void motionOptionBounds_data();
    void motionOptionBounds();
    void startUpLog_data();
    void startUpLog();
    void findingsStayEnglishInJapanese();
    void startUpLogIsBounded();
    void startUpLogNamesTheFileAsWritten();

private:
    // The two fixture files, each with the row's line appended: main.cfg line 7 and
    // second.cfg line 5 (second.cfg is read at main.cfg line 4).
    void writeFixture(const QByteArray &mainLine, const QByteArray &secondLine,
                      const QByteArray &mainTail = QByteArray()) const;
    void write(const QString &name, const QByteArray &content) const;

    // Shared by the whole run, so the files of earlier rows are still there. A row may rely only
    // on files it writes itself, and missing.cfg must not be written by any test.
    QTemporaryDir dir_;
    // Set by init() and restored by cleanup(), around every test function and data row.
    QString previousDir_;
};

namespace {

const QByteArray mainBase = "Name_On_STARS Vexlor\n"
                            "ACTION Ac01 \"Shutter In\" Shutter \"SetValue 1\"\n"
                            "ACTION Ac03 \"Use 2Ax\" --Active 2AxSET\n"
                            "INCLUDE second.cfg\n"
                            "SET 2AxSET Ac01 Ac03\n"
                            "DEFAULT_SET 2AxSET\n";
// Four lines, read where main.cfg has its INCLUDE. The misspelt rows are measured against these
// ids: CTRL4 is one character from CTRL3, and B_Z one from B_X. The elements x and leftshoulder
// are taken from here on, so a row that needs a free one uses y, for instance.
const QByteArray secondBase = "CONTROLLER CTRL3 \"*\" \"*\"\n"
                              "BUTTON B_X \"x\" \"X\"\n"
                              "BUTTON B_LS \"leftshoulder\" \"L\"\n"
                              "ASSIGN \"Sh\" CTRL3 B_X 0 1 + B_LS 0 1 Ac01\n";

// The text of each log line, without its time stamp.
QStringList logMessages(const Body &body)
{
    QStringList messages;
    // The log panel shows lines at its next frame; what was logged so far is shown first.
    body.logA_->flush();
    // Empty lines are dropped, so an index into the result is also the panel's line number only
    // while no empty line comes before it. startUpLog() relies on this when it asks for colours.
    const QStringList lines = body.logA_->LogDisp->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    // The first ": " in a line ends the time stamp. Later ones belong to the message, so
    // "main.cfg: 1 problem" comes out whole.
    for (const QString &line : lines)
        messages.append(line.mid(line.indexOf(QLatin1String(": ")) + 2));
    return messages;
}

// The command line of a program named Vexlor with `args`.
void parseArguments(ConfigStore &store, const QStringList &args)
{
    // The first argument is the program's own name, as main() would receive it, so the options
    // start at index 1.
    QList<QByteArray> bytes {"Vexlor"};
    for (const QString &arg : args)
        bytes.append(arg.toUtf8());
    // These pointers lead into the byte arrays above, so the list of arrays must not change once
    // they are collected, and they are valid only until this function returns.
    QList<const char *> argv;
    for (const QByteArray &arg : std::as_const(bytes))
        argv.append(arg.constData());
    // No null pointer ends the array; the count is all that tells the parser where to stop.
    store.parseArguments(int(argv.size()), argv.constData());
}

// Colour of the first character of a panel line, counted from 0. charFormat() describes the
// character before the cursor, so the cursor first steps over one character.
QColor lineColour(const Body &body, int line)
{
    QTextCursor cursor(body.logA_->LogDisp->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().foreground().color();
}

} // namespace

// Runs once, before all tests. If the temporary directory could not be made, the failure here
// keeps the other test functions from running at all.
void tst_ConfigCheck::initTestCase()
{
    VirtualGamepad::setHeadlessHints();
    QVERIFY(dir_.isValid());
}

// The tests name their files without a path, and so does the INCLUDE line. With the temporary
// directory as the current one they are all found there, and the findings read "main.cfg:7" with
// no directory in front.
void tst_ConfigCheck::init()
{
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
}

// Runs after a failed row too, so the process is not left standing in a directory that is removed
// at the end of the run.
void tst_ConfigCheck::cleanup()
{
    QDir::setCurrent(previousDir_);
}

// Replaces a file of the same name, so a short row keeps nothing of a longer one before it. The
// file is closed when the function returns, which puts the content on disk before a ConfigStore
// reads it.
void tst_ConfigCheck::write(const QString &name, const QByteArray &content) const
{
    QFile file(dir_.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

void tst_ConfigCheck::writeFixture(const QByteArray &mainLine, const QByteArray &secondLine,
                                   const QByteArray &mainTail) const
{
    write(QStringLiteral("main.cfg"), mainBase + mainLine + "\n" + mainTail);
    write(QStringLiteral("second.cfg"), secondBase + secondLine + "\n");
}

void tst_ConfigCheck::findings_data()
{
    QTest::addColumn<QByteArray>("mainLine");
    QTest::addColumn<QByteArray>("secondLine");
    QTest::addColumn<QStringList>("expected");

    // The baseline: the fixture alone has no findings, so whatever another row reports comes from
    // the line it adds.
    QTest::newRow("clean") << QByteArray() << QByteArray() << QStringList {};
    QTest::newRow("keys in any case and quoted keys are known")
        << QByteArray("default_set 2AxSET") << QByteArray("\"BUTTON\" B_Y y Y") << QStringList {};
    QTest::newRow("ids defined further down are known")
        << QByteArray("ACTION Ac09 Late Node Cmd")
        << QByteArray("ASSIGN \"Late\" CTRL3 B_X 0 0 Ac09") << QStringList {};
    QTest::newRow("an overridden DEFAULT_SET does not count")
        << QByteArray() << QByteArray("DEFAULT_SET nothing") << QStringList {};
    QTest::newRow("internal command word in any case")
        << QByteArray("ACTION Ac04 x --select 2AxSET") << QByteArray() << QStringList {};
    // A button may be tied to an axis as well as to a button; righttrigger is an axis in SDL's
    // naming.
    QTest::newRow("axis name") << QByteArray() << QByteArray("BUTTON A_RT righttrigger RT")
                               << QStringList {};
    QTest::newRow("type -1 compares below the threshold")
        << QByteArray() << QByteArray("ASSIGN \"Low\" CTRL3 B_X -1 0.5 Ac01") << QStringList {};
    // Thresholds may be negative or fractional, and each condition joined by "+" brings its own
    // type and threshold.
    QTest::newRow("type 1 compares above the threshold")
        << QByteArray() << QByteArray("ASSIGN \"High\" CTRL3 B_X 1 -0.5 + B_LS -1 1 Ac01")
        << QStringList {};

    QTest::newRow("misspelt key")
        << QByteArray() << QByteArray("ASIGN \"Sh\" CTRL3 B_X 0 0 Ac01")
        << QStringList {"second.cfg:5: unknown key \"ASIGN\" (did you mean \"ASSIGN\"?)"};
    QTest::newRow("transposed letters in a key")
        << QByteArray("ACTOIN Ac09 x Node Cmd") << QByteArray()
        << QStringList {"main.cfg:7: unknown key \"ACTOIN\" (did you mean \"ACTION\"?)"};
    // No known key is close to this one, so the finding ends without a suggestion.
    QTest::newRow("key that nothing reads") << QByteArray("Colour red") << QByteArray()
                                            << QStringList {"main.cfg:7: unknown key \"Colour\""};
    QTest::newRow("controller feedback on")
        << QByteArray("PAD_FEEDBACK on") << QByteArray() << QStringList {};
    // Only the words on and off count, in any case. The finding also says what the program does
    // with the value, here that it stays silent.
    QTest::newRow("controller feedback neither on nor off")
        << QByteArray("PAD_FEEDBACK yes") << QByteArray()
        << QStringList {"main.cfg:7: PAD_FEEDBACK \"yes\" is neither on nor off; the controllers "
                        "stay silent"};
    // Only the last line counts (main.cfg reads second.cfg before its own line 7).
    QTest::newRow("controller feedback overridden further down")
        << QByteArray("PAD_FEEDBACK Off") << QByteArray("PAD_FEEDBACK 1") << QStringList {};

    QTest::newRow("controller power on")
        << QByteArray("PAD_POWER on") << QByteArray() << QStringList {};
    QTest::newRow("controller power neither on nor off")
        << QByteArray("PAD_POWER 20%") << QByteArray()
        << QStringList {"main.cfg:7: PAD_POWER \"20%\" is neither on nor off; the controllers' "
                        "power is not shown"};
    QTest::newRow("controller power overridden further down")
        << QByteArray("PAD_POWER OFF") << QByteArray("PAD_POWER yes") << QStringList {};
    QTest::newRow("live reload on")
        << QByteArray("LIVE_RELOAD on") << QByteArray() << QStringList {};
    QTest::newRow("live reload neither on nor off")
        << QByteArray("LIVE_RELOAD always") << QByteArray()
        << QStringList {"main.cfg:7: LIVE_RELOAD \"always\" is neither on nor off; there is no "
                        "Reload button"};

    QTest::newRow("SET names a missing action")
        << QByteArray("SET 4AxSET Ac1") << QByteArray()
        << QStringList {"main.cfg:7: action \"Ac1\" does not exist (did you mean \"Ac01\"?)"};
    // Set names are case-sensitive. This one differs from 2AxSET in four letters, and no
    // suggestion is made.
    QTest::newRow("DEFAULT_SET names no set")
        << QByteArray("DEFAULT_SET 2axset") << QByteArray()
        << QStringList {"main.cfg:7: set \"2axset\" does not exist"};
    // One quoted item holds two set names. They are checked separately, so 2AxSET passes and only
    // 4AxSET is reported.
    QTest::newRow("internal command names a missing set")
        << QByteArray("ACTION Ac04 \"Use 4Ax\" --Active \"2AxSET 4AxSET\"") << QByteArray()
        << QStringList {"main.cfg:7: set \"4AxSET\" does not exist (did you mean \"2AxSET\"?)"};
    // The set name after it is fine; the finding is about the command word, and it comes without a
    // suggestion although --Active is close.
    QTest::newRow("unknown internal command")
        << QByteArray("ACTION Ac04 x --Activate 2AxSET") << QByteArray()
        << QStringList {"main.cfg:7: unknown internal command \"--Activate\""};

    QTest::newRow("ASSIGN names a missing action")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_X 0 0 Ac1")
        << QStringList {"second.cfg:5: action \"Ac1\" does not exist (did you mean \"Ac01\"?)"};
    QTest::newRow("ASSIGN names a missing controller")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL4 B_X 0 0 Ac01")
        << QStringList {
               "second.cfg:5: controller \"CTRL4\" does not exist (did you mean \"CTRL3\"?)"};
    QTest::newRow("ASSIGN names a missing button")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_Z 0 0 Ac01")
        << QStringList {"second.cfg:5: button \"B_Z\" does not exist (did you mean \"B_X\"?)"};
    // The first condition is sound, so this shows that the check goes on to the conditions behind
    // a "+".
    QTest::newRow("second condition names a missing button")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_X 0 0 + SELECT 0 1 Ac01")
        << QStringList {"second.cfg:5: button \"SELECT\" does not exist"};

    QTest::newRow("element SDL does not know")
        << QByteArray() << QByteArray("BUTTON B_Z zz \"Z\"")
        << QStringList {"second.cfg:5: SDL knows no gamepad button or axis named \"zz\""};
    QTest::newRow("misspelt element")
        << QByteArray() << QByteArray("BUTTON B_Y leftshouldr \"L\"")
        << QStringList {"second.cfg:5: SDL knows no gamepad button or axis named \"leftshouldr\" "
                        "(did you mean \"leftshoulder\"?)"};
    // The first button read keeps the element. The later one stays registered under its own id but
    // gets no events, which is why the finding names both.
    QTest::newRow("element named by a second button")
        << QByteArray() << QByteArray("BUTTON B_X2 x \"X again\"")
        << QStringList {"second.cfg:5: element \"x\" already belongs to button \"B_X\": button "
                        "\"B_X2\" never fires"};
    QTest::newRow("element named by a line further up in the reading")
        << QByteArray("BUTTON B_LS2 leftshoulder L2") << QByteArray()
        << QStringList {"main.cfg:7: element \"leftshoulder\" already belongs to button "
                        "\"B_LS\": button \"B_LS2\" never fires"};
    // Unlike keys, SDL element names must be written in the right case; DPUP is not taken for
    // dpup.
    QTest::newRow("element in the wrong case")
        << QByteArray() << QByteArray("BUTTON B_Y DPUP \"Up\"")
        << QStringList {"second.cfg:5: SDL knows no gamepad button or axis named \"DPUP\""};

    QTest::newRow("type outside -1, 0 and 1")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_X 2 1 Ac01")
        << QStringList {"second.cfg:5: type \"2\" is not -1, 0 or 1"};
    QTest::newRow("type that is no number")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_X x 1 Ac01")
        << QStringList {"second.cfg:5: type \"x\" is not -1, 0 or 1"};
    // The whole item must read as a number; here the first character is the letter O, not a zero.
    QTest::newRow("threshold with a letter O")
        << QByteArray() << QByteArray("ASSIGN \"Fast\" CTRL3 B_X 1 O.5 Ac01")
        << QStringList {"second.cfg:5: threshold \"O.5\" is not a number"};
    // The decimal separator is a point, whatever the user's language.
    QTest::newRow("threshold with a decimal comma")
        << QByteArray() << QByteArray("ASSIGN \"Fast\" CTRL3 B_X 1 0,5 Ac01")
        << QStringList {"second.cfg:5: threshold \"0,5\" is not a number"};
    // A condition takes three items: button, type and threshold. After this "+" only Ac01 is left,
    // and it is not used as the action either, so one line gives two findings.
    QTest::newRow("\"+\" followed by an action")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_X 0 1 + Ac01")
        << QStringList {"second.cfg:5: \"+\" without a condition", "second.cfg:5: no action"};
    QTest::newRow("\"+\" at the end")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_X 0 1 +")
        << QStringList {"second.cfg:5: \"+\" without a condition", "second.cfg:5: no action"};
    // Blanks at the end of the line do not count as an item, so they cannot pass for an action.
    QTest::newRow("assignment without an action")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_X 0 1   ")
        << QStringList {"second.cfg:5: no action"};
    // The first condition lacks its third item. The button is still named, so the user can tell
    // which condition is cut short.
    QTest::newRow("condition without a threshold")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3 B_X 0")
        << QStringList {"second.cfg:5: incomplete condition on button \"B_X\"",
                        "second.cfg:5: no action"};
    // With nothing after the controller both parts are missing, and each is reported.
    QTest::newRow("assignment without a condition")
        << QByteArray() << QByteArray("ASSIGN \"Sh\" CTRL3")
        << QStringList {"second.cfg:5: no condition", "second.cfg:5: no action"};

    // An id can be registered once. The finding stands at the second line, the one that is not
    // taken.
    QTest::newRow("duplicate action id")
        << QByteArray("ACTION Ac01 Again Shutter \"SetValue 0\"") << QByteArray()
        << QStringList {"main.cfg:7: Caution !!!! Action of id \"Ac01\" had already registered"};
    // The dropped line is not checked any further: its element goes unmentioned.
    QTest::newRow("duplicate button id naming a taken element")
        << QByteArray() << QByteArray("BUTTON B_X leftshoulder L")
        << QStringList {"second.cfg:5: The same buttn of id \"B_X\" has already been registered"};
    // The element zz is unknown to SDL, but the line is already refused for its id, so it yields
    // one finding and not two.
    QTest::newRow("duplicate button id")
        << QByteArray() << QByteArray("BUTTON B_X zz Z")
        << QStringList {"second.cfg:5: The same buttn of id \"B_X\" has already been registered"};
    QTest::newRow("duplicate controller id")
        << QByteArray() << QByteArray("CONTROLLER CTRL3 \"Pad*\" \"*\"")
        << QStringList {
               "second.cfg:5: The same controller of id \"CTRL3\" has already been registered"};
    // The whole line is quoted in the finding, since a missing quote leaves no item that could be
    // named.
    QTest::newRow("quote not ended")
        << QByteArray("ACTION Ac09 \"Open end") << QByteArray()
        << QStringList {"main.cfg:7: In a line [ACTION Ac09 \"Open end] item is started from "
                        "quote but not ended by quote"};
    QTest::newRow("quote ends a bare item")
        << QByteArray("ACTION Ac09 Open\" Node Cmd") << QByteArray()
        << QStringList {"main.cfg:7: In a line [ACTION Ac09 Open\" Node Cmd] item is started "
                        "from not quote but ended by quote"};
    // A file that cannot be opened costs only its own line: reading goes on, and read() still
    // succeeds.
    QTest::newRow("INCLUDE of a missing file")
        << QByteArray() << QByteArray("INCLUDE missing.cfg")
        << QStringList {"second.cfg:5: Can't open config file : \"missing.cfg\""};
    // main.cfg is still open when second.cfg asks for it again. Following that line would never
    // end, so it is skipped and reported.
    QTest::newRow("INCLUDE cycle")
        << QByteArray() << QByteArray("INCLUDE main.cfg")
        << QStringList {
               "second.cfg:5: INCLUDE of a file that is being read is skipped : \"main.cfg\""};

    QTest::newRow("port in range")
        << QByteArray("STARS_Port 65535") << QByteArray() << QStringList {};
    QTest::newRow("port 1") << QByteArray("STARS_Port 1") << QByteArray() << QStringList {};
    // The first number that is too large; 65535 is the highest 16-bit value, and a TCP port has 16
    // bits.
    QTest::newRow("port 65536")
        << QByteArray("STARS_Port 65536") << QByteArray()
        << QStringList {"main.cfg:7: STARS_Port \"65536\" is not a port from 1 to 65535; "
                        "Connect refuses it"};
    QTest::newRow("port above 65535")
        << QByteArray("STARS_Port 70000") << QByteArray()
        << QStringList {"main.cfg:7: STARS_Port \"70000\" is not a port from 1 to 65535; "
                        "Connect refuses it"};
    // Leading digits are not enough: 60x7 is not read as 60.
    QTest::newRow("port with a letter")
        << QByteArray("STARS_Port 60x7") << QByteArray()
        << QStringList {"main.cfg:7: STARS_Port \"60x7\" is not a port from 1 to 65535; "
                        "Connect refuses it"};
    // The key is found in any case, while the finding writes it in its usual spelling.
    QTest::newRow("port 0") << QByteArray("stars_port 0") << QByteArray()
                            << QStringList {"main.cfg:7: STARS_Port \"0\" is not a port from 1 to "
                                            "65535; Connect refuses it"};
    QTest::newRow("negative port")
        << QByteArray("STARS_Port -1") << QByteArray()
        << QStringList {"main.cfg:7: STARS_Port \"-1\" is not a port from 1 to 65535; "
                        "Connect refuses it"};
    // A key without a value reads as an empty string. For the port this falls under the range
    // message, unlike the keys further down that report "has no value".
    QTest::newRow("empty port") << QByteArray("STARS_Port") << QByteArray()
                                << QStringList {
                                       "main.cfg:7: STARS_Port \"\" is not a port from 1 to 65535; "
                                       "Connect refuses it"};
    // second.cfg is read at main.cfg line 4, so the line of main.cfg is the last one.
    QTest::newRow("a bad port that a later line replaces")
        << QByteArray("STARS_Port 6057") << QByteArray("STARS_Port 70000") << QStringList {};
    // The reverse of the row above: the good port comes first in the reading and is replaced, so
    // the bad one counts.
    QTest::newRow("a bad port on the last line")
        << QByteArray("STARS_Port 70000") << QByteArray("STARS_Port 6057")
        << QStringList {"main.cfg:7: STARS_Port \"70000\" is not a port from 1 to 65535; "
                        "Connect refuses it"};
    // A day has 24 * 3600 = 86400 seconds, and the bound itself is still allowed.
    QTest::newRow("reconnect at most a day")
        << QByteArray("STARS_Reconnect 86400") << QByteArray() << QStringList {};
    QTest::newRow("negative reconnect")
        << QByteArray("STARS_Reconnect -5") << QByteArray()
        << QStringList {"main.cfg:7: STARS_Reconnect \"-5\" is not a whole number of seconds "
                        "from 0 to 86400; reconnecting stays off"};
    // main.cfg has no such line here, so the one in second.cfg is in effect and gives the finding
    // its file and line.
    QTest::newRow("reconnect above a day")
        << QByteArray() << QByteArray("STARS_Reconnect 86401")
        << QStringList {"second.cfg:5: STARS_Reconnect \"86401\" is not a whole number of "
                        "seconds from 0 to 86400; reconnecting stays off"};
    QTest::newRow("reconnect with a fraction")
        << QByteArray("STARS_Reconnect 0.5") << QByteArray()
        << QStringList {"main.cfg:7: STARS_Reconnect \"0.5\" is not a whole number of seconds "
                        "from 0 to 86400; reconnecting stays off"};
    QTest::newRow("languages in any case")
        << QByteArray("lang english") << QByteArray("LANG JAPANESE") << QStringList {};
    // The value is not refused: any word but English leads to Japanese, and the finding tells the
    // user so.
    QTest::newRow("misspelt language")
        << QByteArray("lang Fraench") << QByteArray()
        << QStringList {"main.cfg:7: lang \"Fraench\" is neither English nor Japanese; it "
                        "selects Japanese"};
    QTest::newRow("empty language")
        << QByteArray("lang") << QByteArray()
        << QStringList {
               "main.cfg:7: lang \"\" is neither English nor Japanese; it selects Japanese"};
    QTest::newRow("empty key file name") << QByteArray("Key_File_Name") << QByteArray()
                                         << QStringList {"main.cfg:7: Key_File_Name has no value"};
    QTest::newRow("quoted empty server") << QByteArray() << QByteArray("STARS_Server \"\"")
                                         << QStringList {"second.cfg:5: STARS_Server has no value"};
    QTest::newRow("empty node name replacing a name")
        << QByteArray("name_on_stars") << QByteArray()
        << QStringList {"main.cfg:7: Name_On_STARS has no value"};
    // -e and -j also work as lines of a file, but only in lower case, unlike the keys made of
    // words.
    QTest::newRow("English option in the wrong case")
        << QByteArray("-E") << QByteArray()
        << QStringList {"main.cfg:7: unknown key \"-E\" (did you mean \"-e\"?)"};
    // This option is known on the command line only. In a file it is an ordinary unknown key, and
    // no suggestion is made.
    QTest::newRow("request option in a file") << QByteArray("-check") << QByteArray()
                                              << QStringList {"main.cfg:7: unknown key \"-check\""};
    // The findings follow the reading, not the kind of setting or the name of the file: the
    // included line comes first.
    QTest::newRow("settings in reading order")
        << QByteArray("STARS_Port x") << QByteArray("lang Fraench")
        << QStringList {"second.cfg:5: lang \"Fraench\" is neither English nor Japanese; it "
                        "selects Japanese",
                        "main.cfg:7: STARS_Port \"x\" is not a port from 1 to 65535; "
                        "Connect refuses it"};

    QTest::newRow("findings in reading order")
        << QByteArray("Colour red") << QByteArray("INCLUDE missing.cfg")
        << QStringList {"second.cfg:5: Can't open config file : \"missing.cfg\"",
                        "main.cfg:7: unknown key \"Colour\""};
}

// Writes the two files, reads them and checks the store only after that, since a line may name an
// id defined further down.
void tst_ConfigCheck::findings()
{
    QFETCH(QByteArray, mainLine);
    QFETCH(QByteArray, secondLine);
    QFETCH(QStringList, expected);

    writeFixture(mainLine, secondLine);
    ConfigStore store;
    {
        // Reading reports broken quoting and skipped files on the debug output, as it always has.
        MessageCapture reading;
        // Reading succeeds even in the rows with broken quotes, missing files or cycles; those
        // faults reach the check through the store.
        QVERIFY(store.read(QStringLiteral("main.cfg")));
    }
    MessageCapture checking;
    const ConfigCheck check(store);
    QCOMPARE(check.findings(), expected);
    // The check hands its findings back and prints nothing, which leaves it to the caller where
    // they are shown.
    QCOMPARE(checking.messages(), QStringList {});
}

// Every number a JOG, DRIVE or WATCH option takes refuses what reads as a number but bounds
// nothing: "nan" is neither below nor above a bound, so a range check alone lets it through.
void tst_ConfigCheck::nonFiniteNumbers_data()
{
    QTest::addColumn<QByteArray>("mainLine");
    QTest::addColumn<QStringList>("expected");

    // Each prefix ends in a blank, so that an option can be put straight behind it.
    const QByteArray jog = "JOG J1 \"X jog\" CTRL3 A_LX Stage2X \"MoveAt {value}\" Stop ";
    const QByteArray drive = "DRIVE D1 \"X drive\" CTRL3 A_LX Stage2X ScanCw ScanCcw Stop ";
    const QByteArray watch = "WATCH W1 \"X\" Stage2X ask=GetValue ";
    // The three sound rows show that the prefixes have no findings themselves. A refused row can
    // then expect exactly one, the one about its option.
    QTest::newRow("sound JOG") << jog + "max=1000 deadzone=0.1 rate=10 decimals=2" << QStringList();
    QTest::newRow("sound DRIVE") << drive + "deadzone=0.1 fast=Ac01 fast_at=0.9 settle=100 wait=2"
                                 << QStringList();
    QTest::newRow("sound WATCH") << watch + "every=1 decimals=3" << QStringList();

    // One option with the end of its message. The expected finding is put together from these
    // fields, so a message that changes has to change here too.
    struct Option
    {
        const char *table;
        QByteArray line; // the line before the option; a line needing max= gets it after
        const char *name;
        const char *failure;
    };
    // fast_at comes with fast= and a sound settle=, so that the value under test is the only thing
    // wrong in the line.
    const Option options[] = {
        {"JOG", jog, "max", "is not a number above 0"},
        {"JOG", jog + "max=1000 ", "deadzone", "is not a number from 0 to below 1"},
        {"JOG", jog + "max=1000 ", "rate", "is not a number from 0.1 to 100"},
        {"JOG", jog + "max=1000 ", "decimals", "is not a whole number from 0 to 6"},
        {"DRIVE", drive, "deadzone", "is not a number from 0 to below 1"},
        {"DRIVE", drive + "fast=Ac01 settle=100 ", "fast_at", "is not a number from 0 to below 1"},
        {"DRIVE", drive, "settle", "is not a whole number from 0 to 500"},
        {"DRIVE", drive, "wait", "is not a number of seconds from 0.5 to 60"},
        {"JOG", jog + "max=1000 ", "timeout", "is not a number of seconds from 0.5 to 3600"},
        {"DRIVE", drive, "timeout", "is not a number of seconds from 0.5 to 3600"},
        {"WATCH", watch, "every", "is not a number of seconds from 0.2 to 86400"},
        {"WATCH", watch, "decimals", "is not a whole number from 0 to 9"},
    };
    // Twelve options times seven values give 84 rows.
    for (const Option &option : options) {
        // 1e999 looks finite but lies beyond the largest double, about 1.8e308. The spellings with
        // a sign and with capitals are refused as well.
        for (const char *value : {"nan", "-nan", "NaN", "inf", "-inf", "1e999", "-1e999"}) {
            // The value is expected as it was written. For JOG and max with the value nan the
            // finding is: main.cfg:7: max "nan" is not a number above 0.
            QTest::addRow("%s %s=%s", option.table, option.name, value)
                << option.line + option.name + '=' + value
                << QStringList {QStringLiteral("main.cfg:7: %1 \"%2\" %3")
                                    .arg(QLatin1String(option.name), QLatin1String(value),
                                         QLatin1String(option.failure))};
        }
    }
}

// Also runs the rows of motionOptionBounds(), so both tables must have the columns mainLine and
// expected.
void tst_ConfigCheck::nonFiniteNumbers()
{
    QFETCH(QByteArray, mainLine);
    QFETCH(QStringList, expected);

    // The JOG and DRIVE lines name A_LX, which the fixture does not define. Without this button
    // they would have a finding of their own.
    writeFixture(mainLine, "BUTTON A_LX \"leftx\" \"LX\"");
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("main.cfg")));
    QCOMPARE(ConfigCheck(store).findings(), expected);
}

// The options of a longest move and of one motion at a time, on JOG and DRIVE, and the
// STOP_ALL lines.
void tst_ConfigCheck::motionOptionBounds_data()
{
    QTest::addColumn<QByteArray>("mainLine");
    QTest::addColumn<QStringList>("expected");

    // max= is part of the line here, because none of the JOG rows below is about it.
    const QByteArray jog = "JOG J1 \"X jog\" CTRL3 A_LX Stage2X \"MoveAt {value}\" Stop max=1000 ";
    const QByteArray drive = "DRIVE D1 \"X drive\" CTRL3 A_LX Stage2X ScanCw ScanCcw Stop ";
    const QString seconds = QStringLiteral("is not a number of seconds from 0.5 to 3600");
    // JOG and DRIVE share these options, so the same rows are made for both and the wording has to
    // agree.
    for (const auto &[table, line] : {std::pair {"JOG", jog}, std::pair {"DRIVE", drive}}) {
        // 0.5 and 3600 are the bounds themselves and belong to the range.
        for (const char *sound : {"0.5", "2", "3600"})
            QTest::addRow("%s timeout=%s", table, sound)
                << line + "timeout=" + sound << QStringList();
        // 0.49 and 3600.5 lie just outside. The empty value stands for "timeout=" with nothing
        // behind it, and is expected as timeout "" in the finding.
        for (const char *wrong : {"0", "0.49", "3600.5", "-2", "two", ""})
            QTest::addRow("%s timeout=%s refused", table, wrong)
                << line + "timeout=" + wrong
                << QStringList {QStringLiteral("main.cfg:7: timeout \"%1\" %2")
                                    .arg(QLatin1String(wrong), seconds)};
        QTest::addRow("%s group=XY", table) << line + "group=XY" << QStringList();
        // An empty group name is refused and not taken as "no group".
        QTest::addRow("%s group= empty", table)
            << line + "group=" << QStringList {"main.cfg:7: group= names no group"};
    }
    const QByteArray watch = "WATCH St \"X\" Stage2X ask=GetValue\n";
    const QByteArray limited = watch + drive + "position=St ";
    QTest::newRow("DRIVE soft limits") << limited + "min=-10.5 max=2000 margin=3" << QStringList();
    // Either bound may be left out; the range is then open on that side.
    QTest::newRow("DRIVE max= alone") << limited + "max=2000" << QStringList();
    QTest::newRow("DRIVE min= alone") << limited + "min=-1e3" << QStringList();
    QTest::newRow("DRIVE soft limits on a WATCH further down")
        << drive + "position=St max=1\n" + watch << QStringList();
    QTest::newRow("DRIVE position= without a bound")
        << limited
        << QStringList {"main.cfg:8: position= without min= or max=: nothing is bounded"};
    // The three options share one message, whichever of them is present.
    QTest::newRow("DRIVE bounds without position=")
        << drive + "max=3" << QStringList {"main.cfg:7: min=, max= and margin= need position="};
    QTest::newRow("DRIVE margin= without position=")
        << drive + "margin=3" << QStringList {"main.cfg:7: min=, max= and margin= need position="};
    // Equal bounds leave no room to move: 5 is not below 5, so the line is refused.
    QTest::newRow("DRIVE min= not below max=")
        << limited + "min=5 max=5" << QStringList {"main.cfg:8: min= must lie below max="};
    QTest::newRow("DRIVE max= not a number")
        << limited + "max=far" << QStringList {"main.cfg:8: max \"far\" is not a number"};
    // An infinite bound would limit nothing, so it is refused with the same words as a value that
    // is no number.
    QTest::newRow("DRIVE min= not finite")
        << limited + "min=-inf" << QStringList {"main.cfg:8: min \"-inf\" is not a number"};
    QTest::newRow("DRIVE margin= below 0")
        << limited + "max=5 margin=-1"
        << QStringList {"main.cfg:8: margin \"-1\" is not a number from 0 up"};
    // The id behind position= has to be that of a WATCH line. The bound is sound, so this is the
    // only finding.
    QTest::newRow("DRIVE position= of no WATCH line")
        << drive + "position=Nope max=5"
        << QStringList {"main.cfg:7: position= names no WATCH line: \"Nope\" does not exist"};
    QTest::newRow("STOP_ALL") << QByteArray("STOP_ALL Stage1.X1 Stop") << QStringList();
    QTest::newRow("STOP_ALL with a quoted command")
        << QByteArray("STOP_ALL Scan1 \"Abort now\"") << QStringList();
    QTest::newRow("STOP_ALL without a command")
        << QByteArray("STOP_ALL Stage1.X1") << QStringList {"main.cfg:7: no command"};
    QTest::newRow("STOP_ALL without a node")
        << QByteArray("STOP_ALL") << QStringList {"main.cfg:7: no node"};
    // Without quotes the blank splits the command, and "now" becomes an item too many. The finding
    // names that item and says how to write the line.
    QTest::newRow("STOP_ALL with an unquoted command")
        << QByteArray("STOP_ALL Scan1 Abort now")
        << QStringList {"main.cfg:7: \"now\" after the command: quote a command with blanks"};
    // The STOP_ALL line stands below the action and still counts, and no JOG or DRIVE line is
    // needed besides it.
    QTest::newRow("--StopAll with only a STOP_ALL line")
        << QByteArray("ACTION Est \"E stop\" --StopAll\nSTOP_ALL Stage1.X1 Stop") << QStringList();
    QTest::newRow("--StopAll with a broken STOP_ALL line")
        << QByteArray("ACTION Est \"E stop\" --StopAll\nSTOP_ALL Stage1.X1")
        << QStringList {"main.cfg:7: --StopAll: there is no JOG, DRIVE or STOP_ALL line, it "
                        "sends nothing",
                        "main.cfg:8: no command"};
}

// The same check of one line as for the numbers above.
void tst_ConfigCheck::motionOptionBounds()
{
    // QFETCH takes its values from the row that is running, also when it is called from another
    // function.
    nonFiniteNumbers();
}

// Files of their own, for what the shared fixture cannot show: a missing DEFAULT_SET, and the
// file names that are printed.
void tst_ConfigCheck::wholeFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("expected");

    const QByteArray actions = "ACTION Ac01 In Shutter \"SetValue 1\"\n"
                               "ACTION Ac02 Out Shutter \"SetValue 0\"\n";
    // The missing line has no number of its own, so the finding points to the first SET line, 3,
    // and is given once for both sets.
    QTest::newRow("SET lines without DEFAULT_SET")
        << "sets.cfg" << actions + "SET A Ac01\nSET B Ac02\n"
        << QStringList {"sets.cfg:3: no DEFAULT_SET: every set starts off, and so does every "
                        "action in a set"};
    // The place of DEFAULT_SET does not matter; it may name a set that is defined below it.
    QTest::newRow("DEFAULT_SET above the SET lines")
        << "sets.cfg"
        << "DEFAULT_SET A\n" + actions + "SET A Ac01\nSET B Ac02\n"
        << QStringList {};
    // Without sets no action can start switched off, so there is nothing to report.
    QTest::newRow("neither SET nor DEFAULT_SET") << "plain.cfg" << actions << QStringList {};
    // The line is there, so this is not the "no DEFAULT_SET" case: an empty name is looked up and
    // not found.
    QTest::newRow("empty DEFAULT_SET names no set")
        << "sets.cfg" << actions + "SET A Ac01\nDEFAULT_SET\n"
        << QStringList {"sets.cfg:4: set \"\" does not exist"};
    QTest::newRow("LOG_FILE with a name")
        << "log.cfg" << QByteArray("log_file \"logs/run %1.txt\"\n") << QStringList {};
    QTest::newRow("LOG_FILE without a name") << "log.cfg" << actions + "LOG_FILE\n"
                                             << QStringList {"log.cfg:3: LOG_FILE has no value"};
    QTest::newRow("LOG_FILE with an empty quoted name")
        << "log.cfg" << QByteArray("LOG_FILE \"\"\n")
        << QStringList {"log.cfg:1: LOG_FILE has no value"};
    QTest::newRow("only the last LOG_FILE line counts")
        << "log.cfg" << QByteArray("LOG_FILE\nLOG_FILE session.log\n") << QStringList {};
    // "%1" is a place marker for QString::arg(). If the name were filled in before the other parts
    // of the message, the marker in it would be replaced, so the name has to come out unchanged.
    QTest::newRow("file name holding %1") << "cfg%1.cfg" << actions + "Colour red\n"
                                          << QStringList {"cfg%1.cfg:3: unknown key \"Colour\""};
    QTest::newRow("file name holding %1 and %2")
        << "%2%1.cfg" << QByteArray("Colour red\n")
        << QStringList {"%2%1.cfg:1: unknown key \"Colour\""};
}

void tst_ConfigCheck::wholeFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);

    write(fileName, content);
    ConfigStore store;
    QVERIFY(store.read(fileName));
    // Starts after the reading, so only messages of the check itself would be caught.
    MessageCapture checking;
    QCOMPARE(ConfigCheck(store).findings(), expected);
    QCOMPARE(checking.messages(), QStringList {});
}

void tst_ConfigCheck::exampleIsClean()
{
    ConfigStore store;
    // The path comes from the build, so the temporary current directory does not matter here.
    QVERIFY(store.read(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg")));
    // Guards against an empty success: a file without assignments would have no findings either.
    QVERIFY(store.values(QStringLiteral("ASSIGN")).size() > 10);
    QCOMPARE(ConfigCheck(store).findings(), QStringList {});
}

// The options of the command line as -check sees them: the application has built no window
// system, which would have taken its own options out.
void tst_ConfigCheck::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");

    // -c and -config take the next argument as their value, so main.cfg is not looked at as an
    // option.
    QTest::newRow("the program's own options")
        << QStringList {"-check", "-c", "main.cfg", "-config", "main.cfg", "-e", "-j"}
        << QStringList {};
    QTest::newRow("-C in upper case names the file")
        << QStringList {"-check", "-C", "main.cfg"} << QStringList {};
    // These belong to Qt. They may start with one dash or two and have their value behind a blank
    // or an equals sign; "fusion" and "offscreen" are values and draw no finding.
    QTest::newRow("window-system options")
        << QStringList {"-check",    "-style",    "fusion",           "-platform",
                        "offscreen", "--reverse", "-stylesheet=a.qss"}
        << QStringList {};
    QTest::newRow("unknown option") << QStringList {"-check", "--verbose"}
                                    << QStringList {"command line: unknown option \"--verbose\""};
    // Only the option is reported. "red" does not start with a dash, so it is passed over.
    QTest::newRow("unknown option with a value")
        << QStringList {"-check", "-Colour", "red"}
        << QStringList {"command line: unknown option \"-Colour\""};
    QTest::newRow("English option in the wrong case")
        << QStringList {"-check", "-E"}
        << QStringList {"command line: unknown option \"-E\" (did you mean \"-e\"?)"};
    // The upper-case form differs from -check in all five letters and still gets the suggestion,
    // so case does not count when a similar option is looked for.
    QTest::newRow("request in the wrong case")
        << QStringList {"-check", "-CHECK"}
        << QStringList {"command line: unknown option \"-CHECK\" (did you mean \"-check\"?)"};
    QTest::newRow("a negative number is an option too")
        << QStringList {"-check", "-c", "main.cfg", "-5"}
        << QStringList {"command line: unknown option \"-5\""};
    // The options keep their own order, also around "-c main.cfg", and all of them come before the
    // first finding of a file.
    QTest::newRow("options come before the files' lines")
        << QStringList {"-check", "-x", "-c", "main.cfg", "-y"}
        << QStringList {"command line: unknown option \"-x\"",
                        "command line: unknown option \"-y\"",
                        "main.cfg:7: unknown key \"Colour\""};
}

void tst_ConfigCheck::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);

    // This line always gives one finding, so every row also shows that a problem on the command
    // line does not keep the file from being checked.
    writeFixture("Colour red", QByteArray());
    ConfigStore store;
    parseArguments(store, args);
    QVERIFY(store.read(QStringLiteral("main.cfg")));
    QStringList findings = ConfigCheck(store).findings();
    // The fixture's own finding, where the row does not say where it falls.
    const QString fixtureFinding = QStringLiteral("main.cfg:7: unknown key \"Colour\"");
    // Rows that leave the file's finding out still require it to be the last one; it is taken off
    // before the rest is compared.
    if (!expected.contains(fixtureFinding)) {
        QCOMPARE(findings.takeLast(), fixtureFinding);
    }
    QCOMPARE(findings, expected);
}

// Every key the program looks up, in the case a user may write it, draws no "unknown key".
void tst_ConfigCheck::knownKeysAreRead()
{
    // The values are sound as well and the ids refer to each other, because any finding would fail
    // the test, not just one about a key.
    write(QStringLiteral("keys.cfg"),
          "lang English\nName_On_STARS n\nKEY_FILE_NAME k\nstars_server 127.0.0.1\n"
          "STARS_Port 6057\nSTARS_Reconnect 5\nACTION A\nSET S A\nDEFAULT_SET S\n"
          "BUTTON B x\nCONTROLLER C\nASSIGN n C B 0 1 A\n-j\n-e\n");
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("keys.cfg")));
    // Shows that the lines really reached the store; an empty store would have no findings and
    // prove nothing.
    QCOMPARE(store.values(QStringLiteral("ASSIGN")).size(), 1);
    QCOMPARE(ConfigCheck(store).findings(), QStringList {});
}

// The expected lists begin with the summary line, followed by the findings it counts.
void tst_ConfigCheck::startUpLog_data()
{
    QTest::addColumn<QByteArray>("mainLine");
    QTest::addColumn<QByteArray>("secondLine");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("clean file logs nothing extra")
        << QByteArray() << QByteArray() << QStringList {} << QStringList {};
    // A single finding is counted as "1 problem", two or more as "problems".
    QTest::newRow("one problem")
        << QByteArray("SET 4AxSET Ac1") << QByteArray() << QStringList {}
        << QStringList {"main.cfg: 1 problem",
                        "main.cfg:7: action \"Ac1\" does not exist (did you mean \"Ac01\"?)"};
    // The summary names the file that was opened and counts the findings of included files with
    // its own.
    QTest::newRow("problems in two files")
        << QByteArray("Colour red") << QByteArray("BUTTON B_Z zz \"Z\"") << QStringList {}
        << QStringList {"main.cfg: 2 problems",
                        "second.cfg:5: SDL knows no gamepad button or axis named \"zz\"",
                        "main.cfg:7: unknown key \"Colour\""};
    QTest::newRow("settings out of range")
        << QByteArray("STARS_Reconnect -5") << QByteArray("lang Fraench") << QStringList {}
        << QStringList {"main.cfg: 2 problems",
                        "second.cfg:5: lang \"Fraench\" is neither English nor Japanese; it "
                        "selects Japanese",
                        "main.cfg:7: STARS_Reconnect \"-5\" is not a whole number of seconds "
                        "from 0 to 86400; reconnecting stays off"};
    QTest::newRow("empty key file name")
        << QByteArray("Key_File_Name \"\"") << QByteArray() << QStringList {}
        << QStringList {"main.cfg: 1 problem", "main.cfg:7: Key_File_Name has no value"};
    // A wrong option is counted under the file's name too, though its own line says "command
    // line".
    QTest::newRow("unknown option")
        << QByteArray() << QByteArray() << QStringList {"--verbose"}
        << QStringList {"main.cfg: 1 problem", "command line: unknown option \"--verbose\""};
}

void tst_ConfigCheck::startUpLog()
{
    QFETCH(QByteArray, mainLine);
    QFETCH(QByteArray, secondLine);
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);

    // The configuration names this listener as its server, so a connection made by the window
    // stays on this machine. The system picks a free port, so runs side by side do not clash.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    writeFixture(mainLine, secondLine,
                 "STARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(server.serverPort())
                     + "\n");
    ConfigStore store;
    parseArguments(store, args);
    QVERIFY(store.read(QStringLiteral("main.cfg")));

    // Has to exist before the Body, because the findings go to the debug output while the window
    // starts.
    MessageCapture debugOutput;
    const auto body = std::make_unique<Body>(store);
    // The panel may show its lines a frame later.
    QTRY_VERIFY(logMessages(*body).size() >= expected.size());
    const QStringList messages = logMessages(*body);
    // The findings are the first lines of the panel; whatever else the start logs comes after
    // them.
    QCOMPARE(messages.mid(0, expected.size()), expected);
    // The remaining lines may say anything but must not look like a finding. In the clean row this
    // covers the whole panel.
    for (const QString &message : messages.mid(expected.size())) {
        QVERIFY2(!message.contains(QLatin1String("problem"))
                     && !message.contains(QLatin1String(".cfg:")),
                 qPrintable(message));
    }
    // Line i of the panel holds message i. The bounds ask for much red and little blue, so that
    // the lines stand out without one exact shade being fixed.
    for (int i = 0; i < expected.size(); ++i) {
        const QColor colour = lineColour(*body, i);
        QVERIFY2(colour.red() > 150 && colour.blue() < 100, qPrintable(colour.name()));
    }
    // The findings themselves also go to the debug output, the summary does not.
    for (const QString &finding : expected.mid(1))
        QVERIFY2(debugOutput.messages().contains(finding), qPrintable(finding));
}

// Diagnostics are never translated: with the Japanese catalogue in effect the panel lists the
// findings in English, as -check prints them.
void tst_ConfigCheck::findingsStayEnglishInJapanese()
{
    // Must stay alive as long as it is installed, so it is declared before the guard that removes
    // it.
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/Vexlor_ja_JP.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // A failing check returns from the function early. The guard removes the catalogue on that way
    // out too, so later tests do not run in Japanese.
    const auto removeTranslator
        = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // One line with a suggestion, so the added "did you mean" is also shown to stay English.
    writeFixture("ASIGN x", QByteArray(),
                 "STARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(server.serverPort())
                     + "\n");
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("main.cfg")));

    MessageCapture debugOutput;
    const auto body = std::make_unique<Body>(store);
    const QStringList expected {"main.cfg: 1 problem",
                                "main.cfg:7: unknown key \"ASIGN\" (did you mean \"ASSIGN\"?)"};
    QTRY_VERIFY(logMessages(*body).size() >= expected.size());
    QCOMPARE(logMessages(*body).mid(0, expected.size()), expected);
    // The catalogue was in effect: the window's own texts read Japanese.
    QCOMPARE(QCoreApplication::translate("StopAllButton", "Stop all"), QStringLiteral("全停止"));
}

// However many mistakes a file has, the panel takes a bounded number of lines; the debug output
// takes them all.
void tst_ConfigCheck::startUpLogIsBounded()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QByteArray text
        = "STARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(server.serverPort()) + "\n";
    for (int i = 0; i < 250; ++i)
        text += "Colour red\n";
    write(QStringLiteral("many.cfg"), text);
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("many.cfg")));

    MessageCapture debugOutput;
    const auto body = std::make_unique<Body>(store);
    // One summary line, 100 findings and one closing line make 102.
    QTRY_VERIFY(logMessages(*body).size() >= 102);
    const QStringList messages = logMessages(*body);
    QCOMPARE(messages.at(0), QStringLiteral("many.cfg: 250 problems"));
    QCOMPARE(messages.at(1), QStringLiteral("many.cfg:3: unknown key \"Colour\""));
    QCOMPARE(messages.at(100), QStringLiteral("many.cfg:102: unknown key \"Colour\""));
    // 250 findings less the 100 shown leave 150. The line names the command that lists them all.
    QCOMPARE(messages.at(101), QStringLiteral("150 more problems; Vexlor -check lists them all"));
    QVERIFY(!messages.mid(102).join(u'\n').contains(QLatin1String("unknown key")));
    // The summary does not hold these words, so exactly the 250 findings are counted.
    QCOMPARE(debugOutput.messages().filter(QStringLiteral("unknown key")).size(), 250);
}

// The summary line names the file as it was given, "%1" included.
void tst_ConfigCheck::startUpLogNamesTheFileAsWritten()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // The wrong line is the third, behind the two settings.
    write(QStringLiteral("cfg%1.cfg"),
          "STARS_Server 127.0.0.1\nSTARS_Port " + QByteArray::number(server.serverPort())
              + "\nColour red\n");
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("cfg%1.cfg")));

    MessageCapture debugOutput;
    const auto body = std::make_unique<Body>(store);
    QTRY_VERIFY(logMessages(*body).size() >= 2);
    // Both lines carry the name, and in both a marker that was filled in would show: in the
    // summary the count could land in it, in the finding the key.
    QCOMPARE(logMessages(*body).mid(0, 2),
             QStringList({"cfg%1.cfg: 1 problem", "cfg%1.cfg:3: unknown key \"Colour\""}));
}

// The start-up tests build a window, so the application needs more than QTEST_GUILESS_MAIN would
// give it.
QTEST_MAIN(tst_ConfigCheck)
#include "tst_configcheck.moc"
