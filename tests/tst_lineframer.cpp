/*
 * Feeds bytes piece by piece into a buffer device and checks which lines LineFramer hands to its
 * callback, how a read ends and how many bytes stay pending. The table test keeps one framer
 * across all pieces of a row, so an unfinished line can carry over from read to read. The other
 * test has the callback refuse further lines.
 */
#include "stars/lineframer.h"

#include <QBuffer>
#include <QtTest>

namespace {

constexpr qsizetype bound = 16;

// A device whose bytes arrive in pieces, as a socket's do.
class Stream
{
public:
    Stream() { buffer_.open(QIODevice::ReadWrite); }
    void arrive(const QByteArray &bytes)
    {
        // QBuffer has one position for reading and writing. New bytes must go in at the end, and
        // the old position must come back, or the next read would start behind them and find
        // nothing.
        const qint64 readTo = buffer_.pos();
        buffer_.seek(buffer_.size());
        buffer_.write(bytes);
        buffer_.seek(readTo);
    }
    QIODevice &device() { return buffer_; }

private:
    QBuffer buffer_;
};

} // namespace

class tst_LineFramer : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void stopDropsTheRest();
};

void tst_LineFramer::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces"); // arriving one after the other
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("tooLong"); // the last read ends on a line over the bound
    QTest::addColumn<qsizetype>("pending");

    using L = QList<QByteArray>;
    QTest::newRow("two lines in one piece")
        << L {"a b\nc\n"} << L {"a b\n", "c\n"} << false << qsizetype(0);
    QTest::newRow("a line across three pieces")
        << L {"Ter", "m1>Vex", "lor x\ny"} << L {"Term1>Vexlor x\n"} << false << qsizetype(1);
    QTest::newRow("CR LF kept for the reader")
        << L {"x\r\n"} << L {"x\r\n"} << false << qsizetype(0);
    QTest::newRow("empty lines") << L {"\n\n"} << L {"\n", "\n"} << false << qsizetype(0);
    QTest::newRow("longest line, its LF included")
        << L {QByteArray(bound - 1, 'x') + '\n'} << L {QByteArray(bound - 1, 'x') + '\n'} << false
        << qsizetype(0);
    // With its LF the line has 17 bytes. The 16 before the LF already fill the bound, so no line
    // is handed over.
    QTest::newRow("one byte more than the bound without its LF")
        << L {QByteArray(bound, 'x') + '\n'} << L {} << true << bound;
    // The first read leaves 10 bytes pending. Of the next 10 only 6 fit, so 16 are pending, not
    // 20.
    QTest::newRow("bound reached across pieces")
        << L {"ok\n" + QByteArray(10, 'x'), QByteArray(10, 'x')} << L {"ok\n"} << true << bound;
}

void tst_LineFramer::framing()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, tooLong);
    QFETCH(qsizetype, pending);

    Stream stream;
    LineFramer framer(bound);
    QList<QByteArray> taken;
    // Overwritten by each read, so only the last piece's outcome is compared, while taken collects
    // lines from all reads.
    LineFramer::Outcome outcome = LineFramer::Outcome::Drained;
    for (const QByteArray &piece : std::as_const(pieces)) {
        stream.arrive(piece);
        outcome = framer.read(stream.device(), [&taken](QByteArrayView line) {
            taken.append(line.toByteArray());
            return true;
        });
    }
    QCOMPARE(taken, lines);
    QCOMPARE(outcome, tooLong ? LineFramer::Outcome::TooLong : LineFramer::Outcome::Drained);
    QCOMPARE(framer.pendingBytes(), pending);
}

void tst_LineFramer::stopDropsTheRest()
{
    Stream stream;
    LineFramer framer(bound);
    stream.arrive("one\ntwo\nthr");
    QList<QByteArray> taken;
    const auto takeOne = [&taken](QByteArrayView line) {
        taken.append(line.toByteArray());
        return false;
    };
    QCOMPARE(framer.read(stream.device(), takeOne), LineFramer::Outcome::Stopped);
    QCOMPARE(taken, QList<QByteArray> {"one\n"});
    // The lines after the stop belong to nobody: none is held for the next read.
    QCOMPARE(framer.pendingBytes(), 0);
    // Had "thr" been held, this would come out as "three\n".
    stream.arrive("ee\nfour\n");
    QCOMPARE(framer.read(stream.device(), takeOne), LineFramer::Outcome::Stopped);
    QCOMPARE(taken, (QList<QByteArray> {"one\n", "ee\n"}));
}

QTEST_GUILESS_MAIN(tst_LineFramer)
#include "tst_lineframer.moc"
