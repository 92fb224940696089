#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <chrono>
#include <optional>

class Pads;

// The controllers answer the operator's hands: a press whose command did not go out (or was
// refused) gives a short rumble, one held back by a script's lock a long one, and the light of
// every controller that has one takes the colour of the connection; a battery almost empty
// rumbles long too. Controllers without a motor or a light are left alone; switched off (the
// default), nothing reaches any controller.
class PadFeedback : public QObject
{
    Q_OBJECT

public:
    enum class Connection {
        Disconnected, // no connection, and none on its way
        Retrying, // a connection or log-in is on its way, or due again
        LoggedIn,
    };
    Q_ENUM(Connection)

    // Strong enough to feel through a held pad; the long one is told apart by its length.
    static constexpr std::chrono::milliseconds shortPulse {150};
    static constexpr std::chrono::milliseconds longPulse {600};
    static constexpr quint16 shortLow = 0x4000;
    static constexpr quint16 shortHigh = 0x9000;
    static constexpr quint16 longLow = 0xc000;
    static constexpr quint16 longHigh = 0xc000;

    // The controllers must outlive the feedback.
    explicit PadFeedback(const Pads &pads, QObject *parent = nullptr);
    // Puts the lights out: a colour left on would go on telling of a connection that has ended.
    ~PadFeedback() override;

    // The value of PAD_FEEDBACK: "on" or "off" in any case, blanks around it ignored; none for
    // anything else.
    [[nodiscard]] static std::optional<bool> switchOf(const QString &text);
    // The light's colour for a state of the connection. A lock shows while logged in: without a
    // connection nothing goes out anyway, and the way back to it is what the operator needs.
    [[nodiscard]] static QColor colourOf(Connection connection, bool locked);

    void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return enabled_; }

public slots:
    // A command that the controller with SDL's instance id `pad` set off did not go out, was
    // refused by its node, or was held back by the lock.
    void notSent(quint32 pad);
    void refused(quint32 pad);
    void heldByLock(quint32 pad);
    // The battery of the controller `pad` is almost empty: a long pulse, as for the lock.
    void batteryAlmostEmpty(quint32 pad);
    // The controller `pad` sent `text` to `node`: a refusal of that node and command word is
    // told to it (to the one that sent it last).
    void sentBy(quint32 pad, const QString &node, const QString &text);
    // `node` answered its command `command` with "Er:".
    void commandRefused(const QString &node, const QString &command);
    void setConnection(PadFeedback::Connection connection);
    void setLocked(bool locked);
    // A controller came: it takes the current colour.
    void padsChanged();

private:
    void pulse(quint32 pad, quint16 low, quint16 high, std::chrono::milliseconds duration) const;
    void showLight(const QColor &colour) const;

    const Pads &pads_;
    bool enabled_ = false;
    Connection connection_ = Connection::Disconnected;
    bool locked_ = false;
    // The controller that sent each "node command" last; as many as the configuration's commands.
    QHash<QString, quint32> senders_;
};
