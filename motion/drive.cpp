/*
 * Turns a drive's settings back into the option words of its line, and keeps its in-use flag in
 * step with the label that shows it.
 */
#include "drive.h"

#include <QLabel>
#include <QLocale>
#include <QStringList>

QString Drive::optionsText() const
{
    // The shortest digits that read back as the same double, so 0.3 gives "0.3" without a long
    // tail.
    const auto number
        = [](double x) { return QString::number(x, 'g', QLocale::FloatingPointShortest); };
    QStringList options;
    if (deadzone != defaultDeadzone)
        options.append(QStringLiteral("deadzone=") + number(deadzone));
    if (!holdId.isEmpty())
        options.append(QStringLiteral("hold=") + holdId);
    if (invert)
        options.append(QStringLiteral("invert"));
    if (!speedId.isEmpty())
        options.append(QStringLiteral("speed=") + speedId);
    if (!fastId.isEmpty()) {
        options.append(QStringLiteral("fast=") + fastId);
        if (fastAt != defaultFastAt)
            options.append(QStringLiteral("fast_at=") + number(fastAt));
    }
    // The default depends on fast=: with it 80 is left out and 0 is written as "settle=0"; without
    // it 0 is left out and 80 is written.
    if (settleMs != (fastId.isEmpty() ? 0 : fastSettleMs))
        options.append(QStringLiteral("settle=") + QString::number(settleMs));
    if (busyEvent != QLatin1String("ChangedIsBusy"))
        options.append(QStringLiteral("busy=") + busyEvent);
    if (waitSeconds != 5.0)
        options.append(QStringLiteral("wait=") + number(waitSeconds));
    if (timeoutSeconds > 0)
        options.append(QStringLiteral("timeout=") + number(timeoutSeconds));
    if (!group.isEmpty())
        options.append(QStringLiteral("group=") + group);
    // Bounds and margin are on the position's scale, so they mean nothing without it.
    if (!positionId.isEmpty()) {
        options.append(QStringLiteral("position=") + positionId);
        if (softMin)
            options.append(QStringLiteral("min=") + number(*softMin));
        if (softMax)
            options.append(QStringLiteral("max=") + number(*softMax));
        if (margin != defaultMargin)
            options.append(QStringLiteral("margin=") + number(margin));
    }
    return options.join(u' ');
}

void Drive::setUsing(bool on)
{
    inUse = on;
    // The flag counts even while there is no label.
    if (usingLabel)
        usingLabel->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
}
