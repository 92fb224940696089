/*
 * Computes what a jog sends and shows: a stick reading becomes a value text, the value text a
 * command, and the record its options text. JogEngine::follow() halts the jog on an empty value
 * text, so "0" and empty differ: just outside the dead zone, "0" is still a value to send.
 */
#include "jog.h"

#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

QString Jog::valueText(double reading) const
{
    const double v = invert ? -reading : reading;
    // A NaN reading counts as the stick at rest.
    if (!(std::abs(v) > deadzone))
        return QString();
    // Rescales so that motion starts from zero at the edge of the dead zone, which must be below
    // 1. With deadzone 0.1, max 100 and the quadratic curve, 0.55 gives 0.45 / 0.9 = 0.5, then
    // 0.25, then "25".
    const double magnitude = std::min((std::abs(v) - deadzone) / (1.0 - deadzone), 1.0);
    double shaped = magnitude;
    switch (curve) {
    case Curve::Linear:
        break;
    case Curve::Quadratic:
        shaped = magnitude * magnitude;
        break;
    case Curve::Cubic:
        shaped = magnitude * magnitude * magnitude;
        break;
    }
    // The curve worked on the magnitude, so the sign returns here; std::clamp needs a max that is
    // not negative.
    const double value = std::clamp(std::copysign(shaped * max, v), -max, max);
    QString text = QString::number(value, 'f', decimals);
    // A small negative value rounds to "-0" or "-0.00": the node must not see a signed zero.
    if (text.startsWith(u'-') && text.toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}

QString Jog::commandFor(const QString &value) const
{
    return QString(command).replace(QLatin1String("{value}"), value);
}

QString Jog::optionsText() const
{
    const auto number
        = [](double x) { return QString::number(x, 'g', QLocale::FloatingPointShortest); };
    QStringList options {QStringLiteral("max=") + number(max)};
    // The numbers compared here must match the initial values in the struct, or a changed option
    // would be left out of the text.
    if (deadzone != 0.1)
        options.append(QStringLiteral("deadzone=") + number(deadzone));
    if (curve != Curve::Linear)
        options.append(QStringLiteral("curve=") + curveName(curve));
    if (rate != 10.0)
        options.append(QStringLiteral("rate=") + number(rate));
    if (decimals != 0)
        options.append(QStringLiteral("decimals=") + QString::number(decimals));
    if (!holdId.isEmpty())
        options.append(QStringLiteral("hold=") + holdId);
    if (invert)
        options.append(QStringLiteral("invert"));
    if (timeoutSeconds > 0)
        options.append(QStringLiteral("timeout=") + number(timeoutSeconds));
    if (!group.isEmpty())
        options.append(QStringLiteral("group=") + group);
    return options.join(u' ');
}

void Jog::setUsing(bool on)
{
    inUse = on;
    if (usingLabel)
        usingLabel->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
}

QString Jog::curveName(Curve curve)
{
    switch (curve) {
    case Curve::Quadratic:
        return QStringLiteral("quadratic");
    case Curve::Cubic:
        return QStringLiteral("cubic");
    case Curve::Linear:
        break;
    }
    return QStringLiteral("linear");
}
