/*
 * Recognises internal commands in two steps: the prefix decides that a word is internal, the table
 * which command it is.
 */
#include "internalcommand.h"

namespace {

struct Word
{
    const char *text;
    InternalCommand command;
};

constexpr Word words[] = {
    {"--ACTIVE", InternalCommand::Active},
    {"--DEACTIVE", InternalCommand::Deactive},
    {"--SELECT", InternalCommand::Select},
    {"--STOPALL", InternalCommand::StopAll},
};

} // namespace

bool isInternalCommand(const QString &command)
{
    return command.startsWith(QLatin1String("--"));
}

std::optional<InternalCommand> internalCommandOf(const QString &command)
{
    // "--stopall" becomes "--STOPALL" and matches; "--FOO" matches no row and gives nullopt.
    const QString upper = command.toUpper();
    for (const Word &word : words) {
        if (upper == QLatin1String(word.text))
            return word.command;
    }
    return std::nullopt;
}
