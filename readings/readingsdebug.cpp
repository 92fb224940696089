/*
 * Defines the logging category through which the readings' debug output goes.
 */
#include "readingsdebug.h"

Q_LOGGING_CATEGORY(lcReadings, "vexlor.readings")
