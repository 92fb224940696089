# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (the -posix ones: their
# C++ runtime has std::thread and std::mutex). Used for the cross-built Qt and SDL3 and for the
# program itself; VEXLOR_WINDOWS_PREFIXES lists the folders the libraries were installed into.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(vexlor_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${vexlor_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vexlor_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${vexlor_mingw}-windres)

# Only the cross-built libraries and the compiler's own are looked for; programs (moc, uic,
# lrelease) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${vexlor_mingw} $ENV{VEXLOR_WINDOWS_PREFIXES}
    ${VEXLOR_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# try_compile projects see the same folders.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXLOR_WINDOWS_PREFIXES)
