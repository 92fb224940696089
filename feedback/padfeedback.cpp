/*
 * Turns what happens to the operator's commands into rumbles and light colours. Events about one
 * press reach a single controller through pulse(), while a change of connection or lock is stored
 * and then painted on every controller by showLight(). Both helpers return early while the
 * feedback is switched off, but the stored state is kept up to date, so switching on shows the
 * present colour at once. sentBy() must run before commandRefused(), which looks up there which
 * controller to rumble.
 */
#include "padfeedback.h"

#include "input/pad.h"
#include "input/pads.h"

namespace {

// Used for storing and for looking up, so both spell a key alike: node Term1 and command Move give
// "Term1 Move".
QString keyOf(const QString &node, const QString &command)
{
    return node + u' ' + command;
}

} // namespace

PadFeedback::PadFeedback(const Pads &pads, QObject *parent)
    : QObject(parent)
    , pads_(pads)
{
}

PadFeedback::~PadFeedback()
{
    showLight(Qt::black);
}

std::optional<bool> PadFeedback::switchOf(const QString &text)
{
    const QString word = text.trimmed();
    if (word.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

QColor PadFeedback::colourOf(Connection connection, bool locked)
{
    switch (connection) {
    case Connection::LoggedIn:
        return locked ? QColor(0, 0, 255) : QColor(0, 255, 0);
    case Connection::Retrying:
        return QColor(255, 160, 0);
    case Connection::Disconnected:
        break;
    }
    return QColor(255, 0, 0);
}

void PadFeedback::setEnabled(bool enabled)
{
    enabled_ = enabled;
    showLight(colourOf(connection_, locked_));
}

void PadFeedback::notSent(quint32 pad)
{
    pulse(pad, shortLow, shortHigh, shortPulse);
}

void PadFeedback::refused(quint32 pad)
{
    pulse(pad, shortLow, shortHigh, shortPulse);
}

void PadFeedback::heldByLock(quint32 pad)
{
    pulse(pad, longLow, longHigh, longPulse);
}

void PadFeedback::batteryAlmostEmpty(quint32 pad)
{
    pulse(pad, longLow, longHigh, longPulse);
}

void PadFeedback::sentBy(quint32 pad, const QString &node, const QString &text)
{
    // Skipping empty sections passes over leading blanks, so "  Move 10" gives "Move"; text of
    // blanks alone records nothing.
    const QString command = text.section(u' ', 0, 0, QString::SectionSkipEmpty);
    if (!command.isEmpty())
        senders_.insert(keyOf(node, command), pad);
}

void PadFeedback::commandRefused(const QString &node, const QString &command)
{
    // The entry stays after a refusal, so a second refusal of the same command rumbles the same
    // controller again.
    const auto sender = senders_.constFind(keyOf(node, command));
    if (sender != senders_.constEnd())
        refused(*sender);
}

void PadFeedback::setConnection(Connection connection)
{
    if (connection == connection_)
        return;
    connection_ = connection;
    showLight(colourOf(connection_, locked_));
}

void PadFeedback::setLocked(bool locked)
{
    if (locked == locked_)
        return;
    locked_ = locked;
    showLight(colourOf(connection_, locked_));
}

void PadFeedback::padsChanged()
{
    showLight(colourOf(connection_, locked_));
}

void PadFeedback::pulse(quint32 pad, quint16 low, quint16 high,
                        std::chrono::milliseconds duration) const
{
    if (!enabled_)
        return;
    // The id may belong to a controller that has gone since it sent the command; then nothing
    // rumbles.
    if (Pad *p = pads_.find(pad))
        p->rumble(low, high, duration);
}

// SDL leaves a light alone that already shows the colour, so every controller is simply told.
void PadFeedback::showLight(const QColor &colour) const
{
    if (!enabled_)
        return;
    for (int i = 0; i < pads_.count(); ++i)
        pads_.at(i)->setLight(colour);
}
