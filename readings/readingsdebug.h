#pragma once

#include <QLoggingCategory>

// The debug output of what is in this folder, as the category vexlor.readings: shown by default,
// and switched off with QT_LOGGING_RULES="vexlor.readings.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lcReadings)
