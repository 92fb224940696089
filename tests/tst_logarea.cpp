#include "log/logarea.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#ifdef __GLIBC__
#include <malloc.h>
#endif

class tst_LogArea : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stampedLineInColour_data();
    void stampedLineInColour();
    void boundedToMaxLines();
    void keepAtEnd_data();
    void keepAtEnd();
    void selectionKept_data();
    void selectionKept();
    void defaultFileName();
    void writeTo();
    void writeToUnusableName_data();
    void writeToUnusableName();
    void keptFile_data();
    void keptFile();
    void keptFileThatCannotBeWritten_data();
    void keptFileThatCannotBeWritten();
    void verbose();
    void burstInOneEdit();
    void burstBeyondTheCap_data();
    void burstBeyondTheCap();
    void burstAfterTheCursorMoved_data();
    void burstAfterTheCursorMoved();
    void userKeyActsAfterEarlierLines();
    void newestBlocksKeepTheirShapes_data();
    void newestBlocksKeepTheirShapes();
    void keptShapesPaintAsFreshOnes();
    void olderBlocksHoldNoShapes_data();
    void olderBlocksHoldNoShapes();
    void shownAsPaintedAfresh_data();
    void shownAsPaintedAfresh();
    void frameLaysOutOnlyWhatItShows_data();
    void frameLaysOutOnlyWhatItShows();
    void viewRestsAtTheLastLine_data();
    void viewRestsAtTheLastLine();

private:
    QTemporaryDir dir_;
    // A folder other than the current one, for absolute names.
    QTemporaryDir elsewhere_;
    QString previousDir_;
};

namespace {

const QRegularExpression
    stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: "));

QStringList displayLines(const LogArea &area)
{
    return area.LogDisp->toPlainText().split(u'\n');
}

// The panel shows what was logged at its next frame; true once the display holds `text`.
bool shows(const LogArea &area, const QString &text)
{
    return QTest::qWaitFor([&] { return area.LogDisp->toPlainText().contains(text); });
}

QByteArray fileContent(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Logs "first" and "second", lets them be shown, then puts the cursor at the start of the text,
// as the user's click there does.
bool twoLinesThenCursorAtStart(LogArea &area)
{
    area.log(QStringLiteral("first"));
    area.log(QStringLiteral("second"));
    if (!shows(area, QStringLiteral(": second")))
        return false;
    QTextCursor cursor = area.LogDisp->textCursor();
    cursor.movePosition(QTextCursor::Start);
    area.LogDisp->setTextCursor(cursor);
    return true;
}

// The log file is written in text mode, so its lines end the way the platform's do.
#ifdef Q_OS_WIN
const QString lineEnd = QStringLiteral("\r\n");
#else
const QString lineEnd = QStringLiteral("\n");
#endif

// The file's content split at the platform's line end; a line break of any other form left
// inside a line fails the caller's comparisons.
QStringList fileLines(const QString &name)
{
    return QString::fromUtf8(fileContent(name)).split(lineEnd);
}

// The numbers of the display's blocks whose layouts keep their shapes.
QList<int> shapedBlocks(const LogArea &area)
{
    QList<int> numbers;
    for (QTextBlock b = area.LogDisp->document()->firstBlock(); b.isValid(); b = b.next()) {
        if (b.layout()->cacheEnabled())
            numbers.append(b.blockNumber());
    }
    return numbers;
}

// Shows the panel in a window of a fixed size, as the tests of what it paints need it.
bool shownOnScreen(LogArea &area)
{
    area.resize(600, 400);
    area.show();
    return QTest::qWaitForWindowExposed(&area);
}

// Logs `count` lines, every other one in red, in frames of `perFrame`, each shown and painted
// before the next frame's lines come; with `longEvery`, every such line is too long to keep its
// shapes.
void stream(LogArea &area, int count, int perFrame, int longEvery = 0)
{
    for (int i = 0; i < count; ++i) {
        const bool isLong = longEvery > 0 && i % longEvery == 0;
        area.log(isLong ? QString(LogArea::longestShapedBlock, u'w')
                        : QStringLiteral("line %1").arg(i),
                 QColor(i % 2 ? 200 : 0, 0, 0));
        if ((i + 1) % perFrame == 0 || i + 1 == count) {
            area.flush();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        }
    }
}

// What the process's allocations hold, in bytes, as the allocator counts them; -1 where it cannot
// tell.
qint64 heapInUse()
{
#ifdef __GLIBC__
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

} // namespace

void tst_LogArea::init()
{
    // The offscreen platform's note on showing a window is no fault of the panel.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints)")));
    QVERIFY(dir_.isValid());
    QVERIFY(elsewhere_.isValid());
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void tst_LogArea::cleanup()
{
    QDir::setCurrent(previousDir_);
}

void tst_LogArea::stampedLineInColour_data()
{
    QTest::addColumn<bool>("withColour");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("message");
    QTest::newRow("given colour") << true << QColor(0, 200, 120) << "abc";
    QTest::newRow("no colour means black") << false << QColor(0, 0, 0) << "abc";
    QTest::newRow("every line of a message in the colour")
        << true << QColor(10, 20, 250) << "abc\nsecond\nthird";
    QTest::newRow("every line of a message in black")
        << false << QColor(0, 0, 0) << "abc\nsecond\nthird";
}

void tst_LogArea::stampedLineInColour()
{
    QFETCH(bool, withColour);
    QFETCH(QColor, colour);
    QFETCH(QString, message);

    LogArea area;
    // A line in another colour first: its colour must not carry over to the next line.
    area.log(QStringLiteral("before"), QColor(230, 0, 30));
    const QDateTime before = QDateTime::currentDateTime();
    if (withColour)
        area.log(message, colour);
    else
        area.log(message);
    const QDateTime after = QDateTime::currentDateTime();
    QVERIFY(shows(area, message));

    const QStringList messageLines = message.split(u'\n');
    const QStringList lines = displayLines(area);
    QCOMPARE(lines.size(), 2 + messageLines.size());
    QCOMPARE(lines.constLast(), QString());
    const QString line = lines.at(1);
    QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    QCOMPARE(line.mid(23), messageLines.constFirst());
    QCOMPARE(lines.mid(2, messageLines.size() - 1), messageLines.mid(1));
    const QDateTime logged = QDateTime::fromString(QStringLiteral("20") + line.left(21),
                                                   QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
    QVERIFY(logged.isValid());
    QVERIFY(logged >= before.addMSecs(-1) && logged <= after);

    const QTextDocument *document = area.LogDisp->document();
    QCOMPARE(document->firstBlock().begin().fragment().charFormat().foreground().color(),
             QColor(230, 0, 30));
    for (QTextBlock block = document->firstBlock().next();
         block.isValid() && !block.text().isEmpty(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            QCOMPARE(fragment.fragment().charFormat().foreground().color(), colour);
    }
}

void tst_LogArea::boundedToMaxLines()
{
    LogArea area;
    for (int i = 0; i < 2100; ++i)
        area.log(QStringLiteral("line %1").arg(i));
    QVERIFY(shows(area, QStringLiteral(": line 2099")));

    QCOMPARE(area.LogDisp->document()->blockCount(), 2000);
    const QStringList lines = displayLines(area);
    QVERIFY(lines.constFirst().endsWith(QLatin1String(": line 101")));
    QVERIFY(lines.at(lines.size() - 2).endsWith(QLatin1String(": line 2099")));
    QCOMPARE(lines.constLast(), QString());

    LogArea small(nullptr, 3);
    small.log(QStringLiteral("a"));
    small.log(QStringLiteral("b\nc"));
    small.log(QStringLiteral("d"));
    QVERIFY(shows(small, QStringLiteral(": d")));
    const QStringList kept = displayLines(small);
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.at(0), QStringLiteral("c"));
    QVERIFY(kept.at(1).endsWith(QLatin1String(": d")));
}

void tst_LogArea::keepAtEnd_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("keep at end") << true;
    QTest::newRow("free cursor") << false;
}

void tst_LogArea::keepAtEnd()
{
    QFETCH(bool, keep);

    LogArea area;
    QCOMPARE(area.KeepAtEnd->isChecked(), true);
    area.KeepAtEnd->setChecked(keep);
    QVERIFY(twoLinesThenCursorAtStart(area));
    area.log(QStringLiteral("third\nwith a break"));
    QVERIFY(shows(area, QStringLiteral("with a break")));

    const QStringList lines = displayLines(area);
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines.at(0).endsWith(QLatin1String(": third")));
    QCOMPARE(lines.at(1), QStringLiteral("with a break"));
    QVERIFY(lines.at(2).endsWith(QLatin1String(": first")));

    const int end = area.LogDisp->document()->characterCount() - 1;
    const int position = area.LogDisp->textCursor().position();
    if (keep)
        QCOMPARE(position, end);
    else
        QCOMPARE(position, lines.at(0).size() + 1 + lines.at(1).size() + 1);
}

void tst_LogArea::selectionKept_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("expected");
    const QStringList afterSelection {"first", "second", "new", "third"};
    const QStringList beforeSelection {"first", "new", "second", "third"};
    QTest::newRow("selected downwards, keep at end") << true << false << afterSelection;
    QTest::newRow("selected downwards, free cursor") << false << false << afterSelection;
    QTest::newRow("selected upwards, keep at end") << true << true << beforeSelection;
    QTest::newRow("selected upwards, free cursor") << false << true << beforeSelection;
}

// A line that arrives while the user has text selected goes in at the cursor (the end of the
// selection the user moved) and leaves the selected text where it was.
void tst_LogArea::selectionKept()
{
    QFETCH(bool, keep);
    QFETCH(bool, backwards);
    QFETCH(QStringList, expected);

    LogArea area;
    area.KeepAtEnd->setChecked(keep);
    for (const char *text : {"first", "second", "third"})
        area.log(QString::fromLatin1(text));
    QVERIFY(shows(area, QStringLiteral(": third")));

    // The whole second line with its line break, as a triple click selects it.
    const QTextBlock second = area.LogDisp->document()->findBlockByNumber(1);
    const int start = second.position();
    const int end = second.next().position();
    QTextCursor cursor = area.LogDisp->textCursor();
    cursor.setPosition(backwards ? end : start);
    cursor.setPosition(backwards ? start : end, QTextCursor::KeepAnchor);
    area.LogDisp->setTextCursor(cursor);
    QVERIFY(area.LogDisp->textCursor().selectedText().endsWith(QStringLiteral(": second")
                                                               + QChar(QChar::ParagraphSeparator)));

    area.log(QStringLiteral("new"));
    QVERIFY(shows(area, QStringLiteral(": new")));

    const QStringList lines = displayLines(area);
    QCOMPARE(lines.size(), expected.size() + 1);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QVERIFY2(stamp.match(lines.at(i)).hasMatch(), qPrintable(lines.at(i)));
        QCOMPARE(lines.at(i).mid(23), expected.at(i));
    }
    QCOMPARE(lines.constLast(), QString());

    const QTextCursor after = area.LogDisp->textCursor();
    QVERIFY(!after.hasSelection());
    const int insertedAt = backwards ? start : end;
    const int newLineEnd
        = insertedAt + int(lines.at(expected.indexOf(QStringLiteral("new"))).size()) + 1;
    QCOMPARE(after.position(), keep ? area.LogDisp->document()->characterCount() - 1 : newLineEnd);
}

void tst_LogArea::defaultFileName()
{
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-hhmmss"));
    LogArea area;
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-hhmmss"));

    const QString name = area.LogFileName->text();
    QCOMPARE(QFileInfo(name).absolutePath(), QFileInfo(dir_.path()).canonicalFilePath());
    const QString base = QFileInfo(name).fileName();
    QVERIFY2(base == QStringLiteral("log-%1.dat").arg(before)
                 || base == QStringLiteral("log-%1.dat").arg(after),
             qPrintable(base));
    QVERIFY(!area.IsWriteTo->isChecked());
    QVERIFY(!QFile::exists(name));
}

void tst_LogArea::writeTo()
{
    LogArea area;
    const QString name = dir_.filePath(QStringLiteral("session.dat"));
    area.LogFileName->setText(name);
    area.log(QStringLiteral("not written"));
    QVERIFY(!QFile::exists(name));

    area.IsWriteTo->setChecked(true);
    area.log(QStringLiteral("first"), Qt::red);
    area.log(QStringLiteral("二行目"));

    const QStringList lines = fileLines(name);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(stamp.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(0).mid(23), QStringLiteral("first"));
    QCOMPARE(lines.at(1).mid(23), QStringLiteral("二行目"));
    QCOMPARE(lines.at(2), QString());

    // The file is reopened for every line, so a new name takes effect at once.
    const QString other = dir_.filePath(QStringLiteral("other.dat"));
    area.LogFileName->setText(other);
    area.log(QStringLiteral("third"));
    const QStringList otherLines = fileLines(other);
    QCOMPARE(otherLines.size(), 2);
    QCOMPARE(otherLines.at(0).mid(23), QStringLiteral("third"));
    QCOMPARE(otherLines.at(1), QString());
    QCOMPARE(fileLines(name), lines);
}

void tst_LogArea::writeToUnusableName_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty name") << "";
    QTest::newRow("a directory") << ".";
    QTest::newRow("missing directory") << "no/such/dir/log.dat";
}

void tst_LogArea::writeToUnusableName()
{
    QFETCH(QString, name);
    QTemporaryDir empty;
    QVERIFY(QDir::setCurrent(empty.path()));
    // Left before the folder is removed: Windows removes no folder that is a current one.
    const auto leave = qScopeGuard([this] { QDir::setCurrent(dir_.path()); });
    LogArea area;
    area.IsWriteTo->setChecked(true);
    area.LogFileName->setText(name);
    area.log(QStringLiteral("kept on screen"));
    QVERIFY(shows(area, QStringLiteral(": kept on screen")));
    QVERIFY(displayLines(area).constFirst().endsWith(QLatin1String(": kept on screen")));
    // Nothing is said about the file: the line and the empty block below it.
    QCOMPARE(displayLines(area).size(), 2);
    QCOMPARE(QDir(empty.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void tst_LogArea::keptFile_data()
{
    QTest::addColumn<QString>("pattern");
    // Relative to the current folder unless absolute; "STAMP" stands for the panel's start time
    // as the default file name has it.
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain name") << "session.log"
                                << "session.log";
    QTest::newRow("%1 is the time the panel was built") << "run-%1.log"
                                                        << "run-STAMP.log";
    QTest::newRow("missing folders are made") << "logs/2026/%1/run.log"
                                              << "logs/2026/STAMP/run.log";
    QTest::newRow("%2 is kept as written") << "a%2b-%1.log"
                                           << "a%2b-STAMP.log";
    QTest::newRow("absolute name in a missing folder")
        << elsewhere_.filePath(QStringLiteral("new/run-%1.log"))
        << elsewhere_.filePath(QStringLiteral("new/run-STAMP.log"));
}

// Every line goes to the file as it is logged, before the display shows it; the file then holds
// exactly what the display shows, time stamps included.
void tst_LogArea::keptFile()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    LogArea area;
    const QString started = QFileInfo(area.LogFileName->text()).completeBaseName().mid(4);
    QCOMPARE(started.size(), 13);
    const QString name = area.keepFile(pattern);
    QCOMPARE(name,
             QDir::current().absoluteFilePath(expected.replace(QLatin1String("STAMP"), started)));
    QCOMPARE(area.LogFileName->text(), name);
    QVERIFY(area.IsWriteTo->isChecked());
    QVERIFY(QFileInfo(name).dir().exists());
    QVERIFY(!QFile::exists(name));

    area.log(QStringLiteral("first"), QColor(255, 0, 0));
    QStringList lines = fileLines(name);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(stamp.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(lines.at(0).mid(23), QStringLiteral("first"));
    QVERIFY(!area.LogDisp->toPlainText().contains(QLatin1String("first")));

    area.log(QStringLiteral("二行目\nthird"));
    area.vlog(QStringLiteral("verbose, not shown"));
    area.log(QStringLiteral("last"));
    area.flush();
    lines = fileLines(name);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines, displayLines(area));
}

void tst_LogArea::keptFileThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("blocker");

    QTest::newRow("its folder is a file") << "blocker/log-%1.dat"
                                          << "blocker";
    QTest::newRow("a folder of that name") << "blocker"
                                           << "";
    QTest::newRow("a folder of that name, at %1") << "blocker%1"
                                                  << "";
}

// Said once, in red, the first time; the lines are still shown, and nothing else is written.
void tst_LogArea::keptFileThatCannotBeWritten()
{
    QFETCH(QString, pattern);
    QFETCH(QString, blocker);
    QTemporaryDir empty;
    QVERIFY(QDir::setCurrent(empty.path()));
    // Left before the folder is removed: Windows removes no folder that is a current one.
    const auto leave = qScopeGuard([this] { QDir::setCurrent(dir_.path()); });

    LogArea area;
    const QString started = QFileInfo(area.LogFileName->text()).completeBaseName().mid(4);
    if (blocker.isEmpty()) {
        QVERIFY(QDir().mkpath(QString(pattern).replace(QLatin1String("%1"), started)));
    } else {
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList before = QDir::current().entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    const QString name = area.keepFile(pattern);
    area.log(QStringLiteral("one"));
    area.log(QStringLiteral("two"), QColor(0, 0, 255));
    area.log(QStringLiteral("three"));
    area.flush();

    const QStringList lines = displayLines(area);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0).mid(23), QStringLiteral("one"));
    const QString said = lines.at(1).mid(23);
    QVERIFY2(said.startsWith(QStringLiteral("The log file %1 cannot be written (").arg(name)),
             qPrintable(said));
    QCOMPARE(lines.at(2).mid(23), QStringLiteral("two"));
    QCOMPARE(lines.at(3).mid(23), QStringLiteral("three"));
    const QTextBlock saidBlock = area.LogDisp->document()->findBlockByNumber(1);
    QCOMPARE(saidBlock.begin().fragment().charFormat().foreground().color(), QColor(255, 0, 0));
    QCOMPARE(QDir::current().entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
}

void tst_LogArea::verbose()
{
    LogArea area;
    const QString name = dir_.filePath(QStringLiteral("verbose.dat"));
    area.LogFileName->setText(name);
    area.IsWriteTo->setChecked(true);

    area.vlog(QStringLiteral("hidden"));
    area.vlog(QStringLiteral("hidden too"), Qt::blue);
    area.flush();
    QCOMPARE(area.LogDisp->toPlainText(), QString());
    QVERIFY(!QFile::exists(name));

    area.Verbose->setChecked(true);
    area.vlog(QStringLiteral("shown"), Qt::blue);
    QVERIFY(shows(area, QStringLiteral(": shown")));
    QVERIFY(displayLines(area).constFirst().endsWith(QLatin1String(": shown")));
    QCOMPARE(
        area.LogDisp->document()->firstBlock().begin().fragment().charFormat().foreground().color(),
        QColor(Qt::blue));
    const QStringList lines = fileLines(name);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).mid(23), QStringLiteral("shown"));
    QCOMPARE(lines.at(1), QString());
}

// Lines logged between two frames reach the file one by one at once, and the display together, in
// one edit, in order and each in its own colour.
void tst_LogArea::burstInOneEdit()
{
    LogArea area;
    const QString name = dir_.filePath(QStringLiteral("burst.dat"));
    area.LogFileName->setText(name);
    area.IsWriteTo->setChecked(true);
    area.log(QStringLiteral("shown before"));
    QVERIFY(shows(area, QStringLiteral(": shown before")));

    QSignalSpy edits(area.LogDisp->document(), &QTextDocument::contentsChange);
    const QList<QColor> colours {Qt::red, QColor(0, 0, 0), QColor(0, 128, 255)};
    constexpr int burst = 60;
    for (int i = 0; i < burst; ++i)
        area.log(QStringLiteral("burst %1").arg(i), colours.at(i % colours.size()));

    const QStringList written = fileLines(name);
    QCOMPARE(written.size(), 1 + burst + 1);
    for (int i = 0; i < burst; ++i)
        QCOMPARE(written.at(1 + i).mid(23), QStringLiteral("burst %1").arg(i));

    QVERIFY(shows(area, QStringLiteral(": burst %1").arg(burst - 1)));
    QCOMPARE(edits.count(), 1);
    const QStringList lines = displayLines(area);
    QCOMPARE(lines.size(), 1 + burst + 1);
    const QTextDocument *document = area.LogDisp->document();
    for (int i = 0; i < burst; ++i) {
        QCOMPARE(lines.at(1 + i).mid(23), QStringLiteral("burst %1").arg(i));
        // The display line and the file line carry the same time stamp.
        QCOMPARE(lines.at(1 + i), written.at(1 + i));
        const QTextBlock block = document->findBlockByNumber(1 + i);
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QCOMPARE(fragment.fragment().charFormat().foreground().color(),
                     colours.at(i % colours.size()));
        }
    }
    QCOMPARE(area.LogDisp->textCursor().position(), document->characterCount() - 1);
}

void tst_LogArea::burstBeyondTheCap_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("burst");
    QTest::newRow("twice the cap and more") << 5 << 12;
    QTest::newRow("just the cap") << 5 << 5;
    QTest::newRow("the main window's cap, overrun") << 2000 << 2500;
}

// More lines between two frames than the display keeps: it ends with the newest of them, in order.
void tst_LogArea::burstBeyondTheCap()
{
    QFETCH(int, maxLines);
    QFETCH(int, burst);

    LogArea area(nullptr, unsigned(maxLines));
    for (int i = 0; i < burst; ++i)
        area.log(QStringLiteral("line %1").arg(i));
    QVERIFY(shows(area, QStringLiteral(": line %1\n").arg(burst - 1)));

    const QStringList lines = displayLines(area);
    QCOMPARE(lines.size(), maxLines);
    QCOMPARE(lines.constLast(), QString());
    const int first = burst - (maxLines - 1);
    for (int i = 0; i < maxLines - 1; ++i)
        QCOMPARE(lines.at(i).mid(23), QStringLiteral("line %1").arg(first + i));
}

void tst_LogArea::burstAfterTheCursorMoved_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("keep at end: the first at the cursor, the rest at the end")
        << true << QStringList {"third", "first", "second", "fourth"};
    QTest::newRow("free cursor: one after the other at the cursor")
        << false << QStringList {"third", "fourth", "first", "second"};
}

// Two lines shown in one frame after the user moved the cursor go where two lines logged one at a
// time would.
void tst_LogArea::burstAfterTheCursorMoved()
{
    QFETCH(bool, keep);
    QFETCH(QStringList, expected);

    LogArea area;
    area.KeepAtEnd->setChecked(keep);
    QVERIFY(twoLinesThenCursorAtStart(area));

    area.log(QStringLiteral("third"));
    area.log(QStringLiteral("fourth"));
    QVERIFY(shows(area, QStringLiteral(": fourth")));

    const QStringList lines = displayLines(area);
    QCOMPARE(lines.size(), expected.size() + 1);
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.at(i).mid(23), expected.at(i));
}

// A key the user presses acts on the text as it stands with every line logged before it, even
// when the frame that would show them has not come yet.
void tst_LogArea::userKeyActsAfterEarlierLines()
{
    LogArea area;
    area.KeepAtEnd->setChecked(false);
    area.log(QStringLiteral("first"));
    area.log(QStringLiteral("second"));
    QVERIFY(shows(area, QStringLiteral(": second")));

    area.log(QStringLiteral("third"));
    // The user jumps to the start of the text, then a line comes in.
    QTest::keyClick(area.LogDisp, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(area.LogDisp->toPlainText().contains(QLatin1String(": third")));
    QCOMPARE(area.LogDisp->textCursor().position(), 0);
    area.log(QStringLiteral("fourth"));
    QVERIFY(shows(area, QStringLiteral(": fourth")));

    const QStringList lines = displayLines(area);
    const QStringList expected {"fourth", "first", "second", "third"};
    QCOMPARE(lines.size(), expected.size() + 1);
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(lines.at(i).mid(23), expected.at(i));
}

void tst_LogArea::newestBlocksKeepTheirShapes_data()
{
    QTest::addColumn<bool>("cursorAtStart");
    QTest::addColumn<int>("longEvery");
    QTest::newRow("lines at the end") << false << 0;
    QTest::newRow("lines at the end, some too long to keep") << false << 7;
    QTest::newRow("lines at the user's cursor near the top") << true << 0;
}

// Memory stays bounded: only the newest blocks, and only short ones, keep their shaped text,
// wherever the lines go in.
void tst_LogArea::newestBlocksKeepTheirShapes()
{
    QFETCH(bool, cursorAtStart);
    QFETCH(int, longEvery);

    LogArea area;
    QVERIFY(shownOnScreen(area));
    if (cursorAtStart) {
        area.KeepAtEnd->setChecked(false);
        QVERIFY(twoLinesThenCursorAtStart(area));
    }
    stream(area, 1500, 26, longEvery);

    const QTextDocument *document = area.LogDisp->document();
    const QList<int> shaped = shapedBlocks(area);
    QVERIFY(!shaped.isEmpty());
    QVERIFY2(shaped.size() <= LogArea::shapedBlocks, QByteArray::number(shaped.size()));
    QVERIFY(shaped.constFirst() >= document->blockCount() - LogArea::shapedBlocks);
    for (const int number : shaped)
        QVERIFY(document->findBlockByNumber(number).length() <= LogArea::longestShapedBlock);
    if (!cursorAtStart && longEvery == 0) {
        // Lines at the end: exactly the newest blocks.
        QCOMPARE(shaped.size(), LogArea::shapedBlocks);
        QCOMPARE(shaped.constLast(), document->blockCount() - 1);
    }
}

// A panel painted from kept shapes looks as one laid out afresh.
void tst_LogArea::keptShapesPaintAsFreshOnes()
{
    LogArea area;
    QVERIFY(shownOnScreen(area));
    stream(area, 300, 26);
    const QImage kept = area.LogDisp->viewport()->grab().toImage();

    QTextDocument *document = area.LogDisp->document();
    for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next()) {
        b.layout()->setCacheEnabled(false);
        b.clearLayout();
    }
    document->markContentsDirty(0, document->characterCount());
    const QImage fresh = area.LogDisp->viewport()->grab().toImage();
    QCOMPARE(kept, fresh);
}

void tst_LogArea::olderBlocksHoldNoShapes_data()
{
    QTest::addColumn<bool>("cursorAtStart");
    QTest::newRow("lines at the end") << false;
    QTest::newRow("lines at the user's cursor near the top") << true;
}

// A block that leaves the newest ones gives up its shaped text, not only its lines: held on, it
// is some 2 KB for every block of a full display, and a stream of lines into a display that
// filled in bursts grows the heap by that much for each of them.
void tst_LogArea::olderBlocksHoldNoShapes()
{
    QFETCH(bool, cursorAtStart);
    // A sanitizer's allocator leaves the count at 0.
    if (heapInUse() <= 0)
        QSKIP("the allocator does not tell what it holds");

    constexpr int added = 2000;
    LogArea area(nullptr, 2 * added);
    QVERIFY(shownOnScreen(area));
    if (cursorAtStart) {
        area.KeepAtEnd->setChecked(false);
        QVERIFY(twoLinesThenCursorAtStart(area));
    }
    // Beyond the newest blocks first: from here on, each new block pushes one out of them.
    stream(area, 2 * LogArea::shapedBlocks, 4);
    const qint64 before = heapInUse();
    stream(area, added, 4);
    const qint64 perBlock = (heapInUse() - before) / added;
    // A block's text, its format and its layout without shapes take under 800 bytes here; with
    // its shapes, some 2 KB.
    QVERIFY2(perBlock < 1280, QByteArray::number(perBlock));
}

void tst_LogArea::shownAsPaintedAfresh_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("perFrame");
    QTest::newRow("below the cap, one line a frame") << 2000 << true << 1;
    QTest::newRow("below the cap, more lines a frame than shown") << 2000 << true << 40;
    QTest::newRow("at the cap, keep at end") << 60 << true << 7;
    QTest::newRow("at the cap, one line a frame") << 60 << true << 1;
    QTest::newRow("at the cap, free cursor") << 60 << false << 7;
}

// What the window shows after a stream of frames (its backing store, as the offscreen screen
// grabs it) is what painting the display afresh gives: no frame leaves old pixels behind.
void tst_LogArea::shownAsPaintedAfresh()
{
    QFETCH(int, maxLines);
    QFETCH(bool, keep);
    QFETCH(int, perFrame);
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("reads the window's pixels through the offscreen screen");

    LogArea area(nullptr, unsigned(maxLines));
    QVERIFY(shownOnScreen(area));
    area.KeepAtEnd->setChecked(keep);
    if (!keep)
        QVERIFY(twoLinesThenCursorAtStart(area));
    stream(area, 150, perFrame);

    QWidget *viewport = area.LogDisp->viewport();
    const QRect onWindow(viewport->mapTo(&area, QPoint(0, 0)), viewport->size());
    const QImage shown = area.screen()
                             ->grabWindow(area.winId())
                             .toImage()
                             .copy(onWindow)
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), fresh.size());
    QVERIFY(shown == fresh);
}

void tst_LogArea::frameLaysOutOnlyWhatItShows_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("perFrame");
    QTest::newRow("below the cap") << 2000 << 60;
    QTest::newRow("at the cap") << 150 << 60;
}

// With Keep at End, a frame of more lines than the view holds shows its last lines at the bottom
// and lays out only those and the one above them (measured to find that it does not fit): the
// lines it scrolls past unseen are not shaped.
void tst_LogArea::frameLaysOutOnlyWhatItShows()
{
    QFETCH(int, maxLines);
    QFETCH(int, perFrame);

    LogArea area(nullptr, unsigned(maxLines));
    QVERIFY(shownOnScreen(area));
    stream(area, 3 * perFrame, perFrame);

    const QPlainTextEdit *display = area.LogDisp;
    QCOMPARE(display->textCursor().position(), display->document()->characterCount() - 1);
    QVERIFY(display->viewport()->rect().contains(display->cursorRect()));

    const QTextBlock top = display->cursorForPosition(QPoint(0, 0)).block();
    const QTextDocument *document = display->document();
    const int firstOfFrame = document->blockCount() - 1 - perFrame;
    // The view holds fewer lines than a frame brings, so some of them were passed unseen.
    QVERIFY2(top.blockNumber() > firstOfFrame + 2, QByteArray::number(top.blockNumber()));
    for (QTextBlock b = document->findBlockByNumber(firstOfFrame); b != top.previous();
         b = b.next())
        QVERIFY2(b.layout()->lineCount() == 0, qPrintable(b.text()));
    for (QTextBlock b = top; b.isValid(); b = b.next())
        QVERIFY2(b.layout()->lineCount() == 1, qPrintable(b.text()));
}

void tst_LogArea::viewRestsAtTheLastLine_data()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("perFrame");
    QTest::newRow("below the cap, one line a frame") << 2000 << 1;
    QTest::newRow("below the cap, a few lines a frame") << 2000 << 7;
    QTest::newRow("below the cap, more lines a frame than shown") << 2000 << 60;
    QTest::newRow("at the cap, a few lines a frame") << 150 << 7;
    QTest::newRow("at the cap, more lines a frame than shown") << 150 << 60;
}

// With Keep at End the view rests where making the cursor at the end visible puts it: the last
// line at the bottom, as many lines above it as fit.
void tst_LogArea::viewRestsAtTheLastLine()
{
    QFETCH(int, maxLines);
    QFETCH(int, perFrame);

    LogArea area(nullptr, unsigned(maxLines));
    QVERIFY(shownOnScreen(area));
    stream(area, 180, perFrame);

    QPlainTextEdit *display = area.LogDisp;
    QScrollBar *bar = display->verticalScrollBar();
    const int resting = bar->value();
    QVERIFY(resting > 0);
    bar->setValue(0);
    display->ensureCursorVisible();
    QCOMPARE(resting, bar->value());
}

QTEST_MAIN(tst_LogArea)
#include "tst_logarea.moc"
