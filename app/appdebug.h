#pragma once

#include <QLoggingCategory>

// The debug output of what is in this folder, as the category vexlor.app: shown by default, and
// switched off with QT_LOGGING_RULES="vexlor.app.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lcApp)

// From here on the program's own diagnostics (every vexlor.* category) are printed as their bare
// texts, as before they had categories; Qt's own keep their category's name in front. A message
// pattern given in QT_MESSAGE_PATTERN is followed as it stands.
void printProgramDiagnosticsBare();
