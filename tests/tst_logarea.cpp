#include "log/logarea.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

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
    void defaultFileName();
    void writeTo();
    void writeToUnusableName_data();
    void writeToUnusableName();
    void verbose();

private:
    QTemporaryDir dir_;
    QString previousDir_;
};

namespace {

const QRegularExpression
    stamp(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d: "));

QStringList displayLines(const LogArea &area)
{
    return area.LogDisp->toPlainText().split(u'\n');
}

QByteArray fileContent(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void tst_LogArea::init()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QVERIFY(dir_.isValid());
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
    QTest::newRow("given colour") << true << QColor(0, 200, 120);
    QTest::newRow("no colour means black") << false << QColor(0, 0, 0);
}

void tst_LogArea::stampedLineInColour()
{
    QFETCH(bool, withColour);
    QFETCH(QColor, colour);

    LogArea area;
    const QDateTime before = QDateTime::currentDateTime();
    if (withColour)
        area.log(QStringLiteral("abc"), colour);
    else
        area.log(QStringLiteral("abc"));
    const QDateTime after = QDateTime::currentDateTime();

    const QStringList lines = displayLines(area);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(1), QString());
    const QString line = lines.at(0);
    QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    QVERIFY(line.endsWith(QLatin1String(": abc")));
    const QDateTime logged = QDateTime::fromString(QStringLiteral("20") + line.left(21),
                                                   QStringLiteral("yyyy/MM/dd hh:mm:ss.zzz"));
    QVERIFY(logged.isValid());
    QVERIFY(logged >= before.addMSecs(-1) && logged <= after);

    const QTextBlock block = area.LogDisp->document()->firstBlock();
    QCOMPARE(block.begin().fragment().charFormat().foreground().color(), colour);
}

void tst_LogArea::boundedToMaxLines()
{
    LogArea area;
    for (int i = 0; i < 2100; ++i)
        area.log(QStringLiteral("line %1").arg(i));

    QCOMPARE(area.LogDisp->document()->blockCount(), 2000);
    const QStringList lines = displayLines(area);
    QVERIFY(lines.constFirst().endsWith(QLatin1String(": line 101")));
    QVERIFY(lines.at(lines.size() - 2).endsWith(QLatin1String(": line 2099")));
    QCOMPARE(lines.constLast(), QString());

    LogArea small(nullptr, 3);
    small.log(QStringLiteral("a"));
    small.log(QStringLiteral("b\nc"));
    small.log(QStringLiteral("d"));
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
    area.log(QStringLiteral("first"));
    area.log(QStringLiteral("second"));

    // The user clicks at the start of the text.
    QTextCursor cursor = area.LogDisp->textCursor();
    cursor.movePosition(QTextCursor::Start);
    area.LogDisp->setTextCursor(cursor);
    area.log(QStringLiteral("third\nwith a break"));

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

    const QStringList lines = QString::fromUtf8(fileContent(name)).split(u'\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(stamp.match(lines.at(0)).hasMatch(), qPrintable(lines.at(0)));
    QVERIFY(lines.at(0).endsWith(QLatin1String(": first")));
    QVERIFY(lines.at(1).endsWith(QStringLiteral(": 二行目")));
    QCOMPARE(lines.at(2), QString());

    // The file is reopened for every line, so a new name takes effect at once.
    const QString other = dir_.filePath(QStringLiteral("other.dat"));
    area.LogFileName->setText(other);
    area.log(QStringLiteral("third"));
    QVERIFY(QString::fromUtf8(fileContent(other)).endsWith(QLatin1String(": third\n")));
    QCOMPARE(QString::fromUtf8(fileContent(name)).count(u'\n'), 2);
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
    LogArea area;
    area.IsWriteTo->setChecked(true);
    area.LogFileName->setText(name);
    area.log(QStringLiteral("kept on screen"));
    QVERIFY(displayLines(area).constFirst().endsWith(QLatin1String(": kept on screen")));
    QCOMPARE(QDir(empty.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void tst_LogArea::verbose()
{
    LogArea area;
    const QString name = dir_.filePath(QStringLiteral("verbose.dat"));
    area.LogFileName->setText(name);
    area.IsWriteTo->setChecked(true);

    area.vlog(QStringLiteral("hidden"));
    area.vlog(QStringLiteral("hidden too"), Qt::blue);
    QCOMPARE(area.LogDisp->toPlainText(), QString());
    QVERIFY(!QFile::exists(name));

    area.Verbose->setChecked(true);
    area.vlog(QStringLiteral("shown"), Qt::blue);
    QVERIFY(displayLines(area).constFirst().endsWith(QLatin1String(": shown")));
    QCOMPARE(
        area.LogDisp->document()->firstBlock().begin().fragment().charFormat().foreground().color(),
        QColor(Qt::blue));
    QVERIFY(QString::fromUtf8(fileContent(name)).endsWith(QLatin1String(": shown\n")));
}

QTEST_MAIN(tst_LogArea)
#include "tst_logarea.moc"
