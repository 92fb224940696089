#pragma once

#include <QString>

// Prints the text as one line on standard output, after the local date and time to the
// millisecond, and flushes it: the tools' output usually goes to a file that someone watches.
void stampedPrint(const QString &text);
