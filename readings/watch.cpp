#include "watch.h"

#include <cmath>

QString Watch::shownText(const QString &received) const
{
    QString text = received.trimmed();
    bool ok = false;
    const double value = decimals >= 0 ? text.toDouble(&ok) : 0.0;
    if (ok && std::isfinite(value)) {
        QString number = QString::number(value, 'f', decimals);
        // A small negative value rounds to "-0.000": no reading is below zero by nothing.
        if (number.startsWith(u'-') && number.toDouble() == 0.0)
            number.remove(0, 1);
        // 1e300 written out in full says less than as received.
        if (number.size() <= maxShownLength)
            text = number;
    }
    // A node may send a whole paragraph: the row stays one short line.
    if (text.size() > maxShownLength)
        text = text.left(maxShownLength - 1) + QChar(0x2026);
    return unit.isEmpty() ? text : text + u' ' + unit;
}
