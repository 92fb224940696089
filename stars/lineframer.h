#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

class QIODevice;

// Cuts what a device delivers into lines ending in LF. It holds at most maxLength bytes of a
// line whose end has not come, and looks at each byte once in the search for a line end.
class LineFramer
{
public:
    enum class Outcome {
        Drained, // everything the device had was taken
        Stopped, // the taker said stop; the rest of what was held is dropped
        TooLong, // a line reached maxLength without its LF
    };

    explicit LineFramer(qsizetype maxLength)
        : maxLength_(maxLength)
    {
    }

    // Reads from the device, never more than the room left for one line at a time, and hands
    // each whole line (its LF included) to `take`, which returns false to stop.
    Outcome read(QIODevice &device, const std::function<bool(QByteArrayView line)> &take);
    void clear() { pending_.clear(); }
    // Bytes of an unfinished line held.
    [[nodiscard]] qsizetype pendingBytes() const { return pending_.size(); }

private:
    const qsizetype maxLength_;
    QByteArray pending_;
};
