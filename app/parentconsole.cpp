/*
 * Borrows the parent process's console on Windows and reopens on it only the streams that had no
 * destination; elsewhere attach() just returns false.
 */
#include "parentconsole.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <cstdio>

#include <windows.h>

namespace {

bool leadsSomewhere(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE
        && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

} // namespace

bool ParentConsole::attach()
{
    // Judged before attaching, so that a stream already sent to a pipe or file stays there.
    const bool out = leadsSomewhere(STD_OUTPUT_HANDLE);
    const bool err = leadsSomewhere(STD_ERROR_HANDLE);
    if ((out && err) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    if (!out && std::freopen("CONOUT$", "w", stdout))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!err)
        std::freopen("CONOUT$", "w", stderr);
    return true;
}

#else

bool ParentConsole::attach()
{
    return false;
}

#endif
