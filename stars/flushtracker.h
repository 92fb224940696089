#pragma once

#include <QObject>
#include <QTimer>

class QAbstractSocket;

// Follows the lines written to a connection until they have left the program: how many of the
// write being gathered (lines held back to go out together) a failed write loses, and when every
// line written has left and, where the system tells (Linux), was acknowledged by the server's
// side.
class FlushTracker : public QObject
{
    Q_OBJECT

public:
    explicit FlushTracker(QAbstractSocket &socket, QObject *parent = nullptr);

    // A new connection: nothing written on an earlier one counts.
    void reset();
    // One whole line went into the socket's buffer: held back for the gathered write, or put on
    // the way with the lines held before it.
    void lineTaken(bool heldBack);
    // The gathered write went on its way.
    void heldLinesWritten();
    // Looks at the buffers again (after a write, a flush, or bytes written).
    void check();
    // The lines of the gathered write, which a failed write has just dropped; counted once.
    [[nodiscard]] int takeLostLines();
    // The connection has ended: unflushedLost() when lines had not left.
    void connectionEnded();

signals:
    // Every line taken so far has left the program: a connection dropped now loses none of them.
    void flushed();
    // A connection ended while lines it had taken had not left the program.
    void unflushedLost();

private:
    // Bytes written to the system's socket that the server's side has not acknowledged; 0 where
    // the system does not tell.
    [[nodiscard]] qint64 unacknowledgedBytes() const;

    QAbstractSocket &socket_;
    // Lines held back for the write being gathered.
    int heldLines_ = 0;
    // Lines were taken since every buffer was last seen empty.
    bool unflushed_ = false;
    // Looks again while lines wait in the system's buffer, which says nothing when it empties.
    QTimer timer_;
};
