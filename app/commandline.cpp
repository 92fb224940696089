/*
 * Keeps its own copy of the arguments as strings and hands out a C-style array of pointers into
 * them.
 */
#include "commandline.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QString>

#include <windows.h>

#include <shellapi.h>
#endif

CommandLine::CommandLine(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    int count = 0;
    if (wchar_t **wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        for (int i = 0; i < count; ++i)
            texts_.push_back(QString::fromWCharArray(wide[i]).toStdString());
        ::LocalFree(wide);
    }
    // Only when the system cannot split its own command line.
    if (texts_.empty())
#endif
        texts_.assign(argv, argv + argc);
    // Pointers are taken only once texts_ is complete: a vector that grows moves its strings and
    // would leave them dangling.
    for (std::string &text : texts_)
        pointers_.push_back(text.data());
    pointers_.push_back(nullptr);
    argc_ = int(texts_.size());
}
