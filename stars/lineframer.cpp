/*
 * Reads a device in bounded pieces and cuts them at each LF, keeping an unfinished line in
 * pending_ for the next call.
 */
#include "lineframer.h"

#include <QIODevice>

LineFramer::Outcome LineFramer::read(QIODevice &device,
                                     const std::function<bool(QByteArrayView line)> &take)
{
    for (;;) {
        const qsizetype scanFrom = pending_.size();
        const qint64 room = qMin(qint64(maxLength_ - scanFrom), device.bytesAvailable());
        if (room <= 0)
            break;
        pending_.resize(scanFrom + room);
        const qint64 got = device.read(pending_.data() + scanFrom, room);
        pending_.resize(scanFrom + qMax(got, qint64(0)));
        if (got <= 0)
            break;
        qsizetype start = 0;
        // The held bytes contain no LF, so the search starts behind them: "ab" held and "c\nd"
        // read hands over "abc\n" and keeps "d".
        for (qsizetype lf = pending_.indexOf('\n', scanFrom); lf >= 0;
             lf = pending_.indexOf('\n', start)) {
            // The view points into pending_ and is good only during the call.
            const bool goOn = take(QByteArrayView(pending_.constData() + start, lf + 1 - start));
            start = lf + 1;
            if (!goOn) {
                pending_.clear();
                return Outcome::Stopped;
            }
        }
        pending_.remove(0, start);
    }
    return pending_.size() >= maxLength_ ? Outcome::TooLong : Outcome::Drained;
}
