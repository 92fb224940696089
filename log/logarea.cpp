#include "logarea.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextStream>

LogArea::LogArea(QWidget *parent, unsigned maxLines)
    : QFrame(parent)
{
    setupUi(this);
    const QString name
        = QStringLiteral("log-%1.dat")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-hhmmss")));
    LogFileName->setText(QDir::current().absoluteFilePath(name));
    // A plain text edit drops its oldest block without laying out the whole document again,
    // which a rich text edit does on every line once it is full.
    LogDisp->setMaximumBlockCount(int(qMin<unsigned>(maxLines, INT_MAX)));
}

void LogArea::log(const QString &msg, const QColor &c)
{
    const QString line
        = QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd hh:mm:ss.zzz: ")) + msg;
    // The line goes in where the user left the cursor; a selection there is given up, not
    // replaced, so that no text of the log is lost to an incoming line.
    QTextCursor cursor = LogDisp->textCursor();
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        LogDisp->setTextCursor(cursor);
    }
    QTextCharFormat format;
    format.setForeground(c);
    // The edit's own cursor sits at the insertion point and so moves past the new text, as it
    // does when the user types.
    cursor.insertText(line + QLatin1Char('\n'), format);
    if (KeepAtEnd->isChecked())
        LogDisp->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    if (IsWriteTo->isChecked())
        appendToFile(line);
}

void LogArea::log(const QString &msg)
{
    log(msg, QColor(0, 0, 0));
}

void LogArea::vlog(const QString &msg, const QColor &c)
{
    if (Verbose->isChecked())
        log(msg, c);
}

void LogArea::vlog(const QString &msg)
{
    vlog(msg, QColor(0, 0, 0));
}

// Opened and closed for every line, so that no handle stays open and a renamed file takes effect
// at the next line.
void LogArea::appendToFile(const QString &line) const
{
    const QString name = LogFileName->text();
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << line << '\n';
}
