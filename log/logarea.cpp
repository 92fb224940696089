#include "logarea.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

LogArea::LogArea(QWidget *parent, unsigned maxLines)
    : QFrame(parent)
{
    setupUi(this);
    const QString name
        = QStringLiteral("log-%1.dat")
              .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd-hhmmss")));
    LogFileName->setText(QDir::current().absoluteFilePath(name));
    LogDisp->document()->setMaximumBlockCount(int(qMin<unsigned>(maxLines, INT_MAX)));
}

void LogArea::log(const QString &msg, const QColor &c)
{
    const QString line
        = QDateTime::currentDateTime().toString(QStringLiteral("yy/MM/dd hh:mm:ss.zzz: ")) + msg;
    LogDisp->setTextColor(c);
    LogDisp->insertPlainText(line + QLatin1Char('\n'));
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
