#include "panelprobe.h"

#include "input/readinglabel.h"
#include "mapping/body.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop after a few quiet milliseconds: a condition another thread makes true sends
    // no event here, and with fast polls nothing else need wake this thread while the controllers
    // are still. Started anew at every pass, it adds no wake-up to a busy loop.
    QTimer quiet;
    quiet.setSingleShot(true);
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        quiet.start(5);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

QLabel *panelValueLabel(const Body &body, int panel, const QString &name)
{
    QLayoutItem *item = body.padsLayout_->itemAt(panel);
    QWidget *frame = item ? item->widget() : nullptr;
    if (!frame)
        return nullptr;
    // Each element's row holds its name label in column 0 and its value label in column 2.
    for (QLabel *label : frame->findChildren<QLabel *>()) {
        if (label->text() != name || !label->parentWidget())
            continue;
        auto *grid = qobject_cast<QGridLayout *>(label->parentWidget()->layout());
        const int index = grid ? grid->indexOf(label) : -1;
        if (index < 0)
            continue;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        if (QLayoutItem *value = grid->itemAtPosition(row, 2))
            return qobject_cast<QLabel *>(value->widget());
    }
    return nullptr;
}

QString latestText(QLabel *label)
{
    if (auto *reading = qobject_cast<ReadingLabel *>(label))
        reading->flush();
    return label->text();
}

QStringList logMessages(const Body &body)
{
    body.logA_->flush();
    QStringList messages;
    const QString text = body.logA_->LogDisp->toPlainText();
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts))
        messages.append(line.section(QStringLiteral(": "), 1));
    return messages;
}
