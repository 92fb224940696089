/*
 * Puts a message handler in front of the installed one that relabels the program's own categories
 * as "default", so that they are printed without a category name.
 */
#include "appdebug.h"

#include <cstring>

Q_LOGGING_CATEGORY(lcApp, "vexlor.app")

namespace {

QtMessageHandler nextHandler = nullptr;

void withoutProgramCategory(QtMsgType type, const QMessageLogContext &context,
                            const QString &message)
{
    if (context.category && std::strncmp(context.category, "vexlor.", 7) == 0) {
        // The default category is the one whose name a message pattern leaves out.
        const QMessageLogContext bare(context.file, context.line, context.function, "default");
        nextHandler(type, bare, message);
        return;
    }
    nextHandler(type, context, message);
}

} // namespace

void printProgramDiagnosticsBare()
{
    // A second installation would get this handler back as its own successor, and every message
    // would then recurse without end.
    if (nextHandler || qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN"))
        return;
    nextHandler = qInstallMessageHandler(withoutProgramCategory);
}
