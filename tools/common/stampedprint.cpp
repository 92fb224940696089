/*
 * Prints text with a time stamp, joined into one buffer first so that a single fwrite carries the
 * whole line.
 */
#include "tools/common/stampedprint.h"

#include <QDateTime>

#include <cstdio>

void stampedPrint(const QString &text)
{
    const QByteArray line
        = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + text
           + QLatin1Char('\n'))
              .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}
