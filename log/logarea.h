#pragma once

#include "ui_logarea.h"

#include <QColor>
#include <QFrame>

// The log panel: time-stamped, coloured lines, at most `maxLines` blocks, optionally appended to a
// log file one line at a time.
class LogArea : public QFrame, public Ui_LogArea
{
    Q_OBJECT

public:
    explicit LogArea(QWidget *parent = nullptr, unsigned maxLines = 2000);

public slots:
    void log(const QString &msg, const QColor &c);
    void log(const QString &msg);
    void vlog(const QString &msg, const QColor &c);
    void vlog(const QString &msg);

private:
    void appendToFile(const QString &line) const;
};
