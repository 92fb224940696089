#include "checkarguments.h"

namespace {

bool isOption(const QString &arg)
{
    return arg.startsWith(u'-');
}

// The configuration file options, in any case as the store reads them.
bool namesFile(const QString &option)
{
    return option.compare(QLatin1String("-c"), Qt::CaseInsensitive) == 0
        || option.compare(QLatin1String("-config"), Qt::CaseInsensitive) == 0;
}

// Options that take no word: what follows them is read by nothing.
bool takesNoWord(const QString &option)
{
    return option == QLatin1String("-check") || option == QLatin1String("-e")
        || option == QLatin1String("-j");
}

} // namespace

CheckArguments::CheckArguments(const QStringList &args)
{
    bool fileOption = false;
    for (const QString &arg : args)
        fileOption = fileOption || (isOption(arg) && namesFile(arg));

    QStringList stray;
    QString option;
    int wordsOfOption = 0;
    for (const QString &arg : args) {
        if (isOption(arg)) {
            option = arg;
            wordsOfOption = 0;
            continue;
        }
        const int index = wordsOfOption++;
        if (option == QLatin1String("-check") && index == 0 && !fileOption && file_.isEmpty())
            file_ = arg;
        else if (option.isEmpty() || takesNoWord(option) || (namesFile(option) && index > 0))
            stray.append(arg);
    }
    // A file name typed where no option reads it is most likely meant for -c.
    const bool fileNamed = fileOption || !file_.isEmpty();
    for (const QString &word : std::as_const(stray)) {
        QString finding
            = QStringLiteral("command line: \"%1\" is read by no option and is ignored").arg(word);
        if (!fileNamed)
            finding += QStringLiteral(" (did you mean \"-c %1\"?)").arg(word);
        findings_.append(finding);
    }
}
