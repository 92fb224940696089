#pragma once

#include "ui_logarea.h"

#include <QColor>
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

    void appendToFile(const QString &line) const;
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
    QString stampPrefix_;
};
