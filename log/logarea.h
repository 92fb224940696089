#pragma once

#include "ui_logarea.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <vector>

// The log panel: time-stamped, coloured lines, at most `maxLines` blocks, optionally appended to a
// log file one line at a time. The file gets each line as it is logged; the display gets the lines
// of one frame together, in one edit.
class LogArea : public QFrame, public Ui_LogArea
{
    Q_OBJECT

public:
    // The newest blocks of the display keep their shaped text (see keepShapes()).
    static constexpr int shapedBlocks = 256;
    static constexpr int longestShapedBlock = 512;

    explicit LogArea(QWidget *parent = nullptr, unsigned maxLines = 2000);

    // Shows the lines logged since the last frame now instead of at the next frame.
    void flush();

    // Keeps every line from now on in the file `pattern` names, "%1" in it standing for the time
    // the panel was built (as in the default name); a relative name is taken from the current
    // directory, and a missing folder is made. A file that cannot be opened is said once, in red.
    // Returns the file's absolute name.
    QString keepFile(const QString &pattern);
    // The default file name's form for the given time: "log-%1.dat" with "yyMMdd-hhmmss".
    [[nodiscard]] static QString fileNameFor(const QString &pattern, const QDateTime &time);

public slots:
    void log(const QString &msg, const QColor &c);
    void log(const QString &msg);
    void vlog(const QString &msg, const QColor &c);
    void vlog(const QString &msg);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Line
    {
        QString text;
        QColor colour;
    };

    // False, with the reason, when the file could not be opened or written.
    bool appendToFile(const QString &line, QString *reason) const;
    void enqueue(const QString &line, const QColor &c);
    [[nodiscard]] int incomingBlocks() const;
    [[nodiscard]] int excessBlocks(int incoming) const;
    [[nodiscard]] int linesShown() const;
    void dropOldest(int count);
    void keepShapes(int inserted);
    // "yy/MM/dd hh:mm:ss.zzz: " for the current local time.
    [[nodiscard]] QString stamp();

    // Lines logged but not yet shown, oldest first.
    std::vector<Line> pending_;
    // More than the display keeps are never held back.
    std::size_t maxPending_ = 2000;
    qint64 stampSecond_ = -1;
    QDateTime created_ = QDateTime::currentDateTime();
    // Set by keepFile(): a file that cannot be opened is said, once.
    bool sayFileFailure_ = false;
    QString stampPrefix_;
};
