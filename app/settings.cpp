/*
 * Turns the text of single settings into values, each paired with a problem text that stays empty
 * when the setting is fine. The functions share no state and report nothing themselves: a caller
 * gets a usable value even from bad text.
 */
#include "settings.h"

#include "app/optionreader.h"

namespace Settings {

namespace {

// The failure text in reconnect() spells this limit out, so the two change together.
constexpr int maxReconnectSeconds = 86400;

} // namespace

Port port(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    Port reading;
    // The cast wraps: 70000 gives port 4464 together with a problem, so the port alone does not
    // show that the text was refused.
    reading.port = ok ? quint16(n) : quint16(0);
    if (!ok || n < 1 || n > 65535) {
        reading.problem
            = QStringLiteral("STARS_Port %1 is not a port from 1 to 65535; Connect refuses it")
                  .arg(quoted(text));
    }
    return reading;
}

Reconnect reconnect(const QString &text)
{
    bool ok = false;
    const int seconds = text.toInt(&ok, 10);
    Reconnect reading;
    if (ok && seconds >= 0 && seconds <= maxReconnectSeconds) {
        reading.seconds = seconds;
    } else {
        reading.problem = QStringLiteral("STARS_Reconnect %1 is not a whole number of seconds "
                                         "from 0 to 86400; reconnecting stays off")
                              .arg(quoted(text));
    }
    return reading;
}

Language language(const QString &text)
{
    const QString upper = text.toUpper();
    Language reading;
    reading.english = upper == QLatin1String("ENGLISH");
    if (!reading.english && upper != QLatin1String("JAPANESE")) {
        reading.problem
            = QStringLiteral("lang %1 is neither English nor Japanese; it selects Japanese")
                  .arg(quoted(text));
    }
    return reading;
}

QString textProblem(const QString &key, const QString &text)
{
    // Only a text of no characters counts as empty; one of blanks passes.
    return text.isEmpty() ? QStringLiteral("%1 has no value").arg(key) : QString();
}

} // namespace Settings
