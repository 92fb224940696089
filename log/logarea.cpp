#include "logarea.h"

#include "app/framepacer.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextStream>
#include <algorithm>

LogArea::LogArea(QWidget *parent, unsigned maxLines)
    : QFrame(parent)
{
    setupUi(this);
    LogFileName->setText(
        QDir::current().absoluteFilePath(fileNameFor(QStringLiteral("log-%1.dat"), created_)));
    // A plain text edit drops its oldest block without laying out the whole document again,
    // which a rich text edit does on every line once it is full.
    LogDisp->setMaximumBlockCount(int(qMin<unsigned>(maxLines, INT_MAX)));
    if (maxLines > 0)
        maxPending_ = maxLines;
    connect(&FramePacer::instance(), &FramePacer::frame, this, &LogArea::flush);
    // What the user clicks or types acts on the lines logged before it.
    LogDisp->installEventFilter(this);
    LogDisp->viewport()->installEventFilter(this);
}

void LogArea::log(const QString &msg, const QColor &c)
{
    const QString line = stamp() + msg;
    QString reason;
    const bool lost = IsWriteTo->isChecked() && !appendToFile(line, &reason);
    enqueue(line, c);
    if (lost && sayFileFailure_) {
        sayFileFailure_ = false;
        // Shown only: the file it is about takes no line.
        enqueue(stamp()
                    + tr("The log file %1 cannot be written (%2): its lines are only shown here")
                          .arg(LogFileName->text(), reason),
                QColor(255, 0, 0));
    }
}

void LogArea::enqueue(const QString &line, const QColor &c)
{
    if (pending_.size() >= maxPending_)
        flush();
    pending_.push_back({line, c});
    FramePacer::instance().request();
}

QString LogArea::fileNameFor(const QString &pattern, const QDateTime &time)
{
    // Not arg(): a name without "%1", or with "%2", is taken as written.
    return QString(pattern).replace(QLatin1String("%1"),
                                    time.toString(QStringLiteral("yyMMdd-hhmmss")));
}

QString LogArea::keepFile(const QString &pattern)
{
    const QString name = QDir::current().absoluteFilePath(fileNameFor(pattern, created_));
    // A folder that cannot be made shows as a file that cannot be opened.
    QDir().mkpath(QFileInfo(name).absolutePath());
    LogFileName->setText(name);
    IsWriteTo->setChecked(true);
    sayFileFailure_ = true;
    return name;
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

void LogArea::flush()
{
    if (pending_.empty())
        return;
    const bool keepAtEnd = KeepAtEnd->isChecked();
    const int incoming = incomingBlocks();
    const int excess = excessBlocks(incoming);
    // Dropping blocks has the whole display painted anew, and so has a frame that scrolls the
    // display by more lines than it shows. Scrolling there would only move pixels that are then
    // painted over, and measure the distance by laying out every line it passes, shown or not; so
    // the display takes no updates until the lines are in and the view is at its place, then one
    // repaint.
    QWidget *viewport = LogDisp->viewport();
    const bool updates = viewport->updatesEnabled();
    const bool repaintWhole = excess > 0 || (keepAtEnd && incoming >= linesShown());
    if (repaintWhole)
        viewport->setUpdatesEnabled(false);
    if (excess > 0)
        dropOldest(excess);
    // The lines go in where the user left the cursor; a selection there is given up, not
    // replaced, so that no text of the log is lost to an incoming line.
    QTextCursor cursor = LogDisp->textCursor();
    if (cursor.hasSelection()) {
        cursor.clearSelection();
        LogDisp->setTextCursor(cursor);
    }
    const QTextDocument *document = LogDisp->document();
    const int blocksBefore = document->blockCount();
    QTextCharFormat format;
    // One edit: the new text is laid out and painted once. Within it a cursor that moves by
    // position lays nothing out.
    cursor.beginEditBlock();
    for (const Line &line : pending_) {
        format.setForeground(line.colour);
        // The edit's own cursor sits at the insertion point and so moves past the new text, as
        // it does when the user types.
        cursor.insertText(line.text + QLatin1Char('\n'), format);
        if (keepAtEnd)
            cursor.setPosition(document->characterCount() - 1);
    }
    // Before the edit ends, when the new blocks are laid out.
    keepShapes(document->blockCount() - blocksBefore);
    cursor.endEditBlock();
    pending_.clear();
    if (keepAtEnd) {
        // A cursor placed from a top block far above the new lines would lay out every line on
        // the way down to measure the distance, shown or not. The view goes next to the end
        // first; placing the cursor then takes at most the last step, to where the last line
        // shows at the bottom.
        QScrollBar *bar = LogDisp->verticalScrollBar();
        bar->setValue(bar->maximum() - 1);
        LogDisp->moveCursor(QTextCursor::End, QTextCursor::MoveAnchor);
    }
    if (repaintWhole)
        viewport->setUpdatesEnabled(updates);
}

// The blocks that the pending lines add to the display.
int LogArea::incomingBlocks() const
{
    int incoming = 0;
    for (const Line &line : pending_)
        incoming += int(line.text.count(QLatin1Char('\n'))) + 1;
    return incoming;
}

// The oldest blocks that `incoming` new blocks push over the cap.
int LogArea::excessBlocks(int incoming) const
{
    const QTextDocument *document = LogDisp->document();
    const int maxBlocks = document->maximumBlockCount();
    if (maxBlocks <= 0)
        return 0;
    const int blocks = document->blockCount();
    return std::max(0, std::min(blocks + incoming - maxBlocks, blocks - 1));
}

// The lines the display shows at once, a partly shown one included.
int LogArea::linesShown() const
{
    const int spacing = std::max(1, LogDisp->fontMetrics().lineSpacing());
    return (LogDisp->viewport()->height() + spacing - 1) / spacing;
}

// Drops the `count` oldest blocks in an edit of its own: the document's own trimming lays out
// every block it drops, and one edit from the first block to the last would have the layout walk
// the whole document.
void LogArea::dropOldest(int count)
{
    QTextDocument *document = LogDisp->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->findBlockByNumber(count).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

// A block's layout drops its shaped text once it is laid out, and every frame that shows the
// block shapes it again to paint it: under a stream of lines each new line would be shaped once to
// be laid out and again at every frame. The newest `shapedBlocks` blocks keep their shapes, so that
// a frame shapes only its new lines; a block that leaves them, or one longer than
// `longestShapedBlock` characters, keeps none. Called in the edit that inserted `inserted`
// blocks, wherever the cursor was, before the edit ends and lays them out.
void LogArea::keepShapes(int inserted)
{
    if (inserted <= 0)
        return;
    const QTextDocument *document = LogDisp->document();
    const int blocks = document->blockCount();
    // The new blocks, and the newest ones the insertion has moved up.
    QTextBlock block = document->lastBlock();
    for (int i = 0; i < std::min(inserted + 1, shapedBlocks) && block.isValid(); ++i) {
        block.layout()->setCacheEnabled(block.length() <= longestShapedBlock);
        block = block.previous();
    }
    // A block leaves the newest ones when lines are inserted below it: those that did now are
    // the `inserted` blocks just above them.
    const int leftFrom = std::max(0, blocks - shapedBlocks - inserted);
    const int leftTo = blocks - shapedBlocks;
    block = document->findBlockByNumber(leftFrom);
    for (int number = leftFrom; number < leftTo && block.isValid(); ++number) {
        QTextLayout *layout = block.layout();
        if (layout->cacheEnabled()) {
            layout->setCacheEnabled(false);
            // Clearing its lines would leave the shapes held until the block is dropped, some 2 KB
            // for each of the display's blocks; an empty layout run without the cache frees them,
            // and leaves no lines, so the block is laid out again when it is next needed.
            layout->beginLayout();
            layout->endLayout();
        }
        block = block.next();
    }
}

bool LogArea::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        flush();
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

// The local time costs a system call (the time zone is looked up again) and a formatting; both
// are done once a second, and only the milliseconds for every line.
QString LogArea::stamp()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = now / 1000;
    if (second != stampSecond_) {
        stampSecond_ = second;
        stampPrefix_ = QDateTime::fromMSecsSinceEpoch(second * 1000)
                           .toString(QStringLiteral("yy/MM/dd hh:mm:ss."));
    }
    return stampPrefix_ + QStringLiteral("%1: ").arg(now % 1000, 3, 10, QLatin1Char('0'));
}

// Opened and closed for every line, so that no handle stays open and a renamed file takes effect
// at the next line.
bool LogArea::appendToFile(const QString &line, QString *reason) const
{
    const QString name = LogFileName->text();
    if (name.isEmpty()) {
        *reason = tr("no file name");
        return false;
    }
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        *reason = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << line << '\n';
    out.flush();
    if (out.status() != QTextStream::Ok || !file.flush()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}
