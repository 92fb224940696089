# What a Windows program folder needs beside Vexlor.exe and the tools: the Qt and SDL3 DLLs, the
# platform and style plugins, and the MinGW runtime DLLs. Windows finds DLLs in the program's own
# folder first and Qt its plugins in the folder's plugin subfolders, so nothing has to be on PATH.
set(vexlor_qt_dlls Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Network)
foreach(target IN LISTS vexlor_qt_dlls)
    install(FILES "$<TARGET_FILE:${target}>" DESTINATION "${VEXLOR_INSTALL_FOLDER}")
endforeach()
install(FILES "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>"
    DESTINATION "${VEXLOR_INSTALL_FOLDER}/platforms")
if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>"
        DESTINATION "${VEXLOR_INSTALL_FOLDER}/styles")
endif()
install(FILES "$<TARGET_FILE:SDL3::SDL3>" DESTINATION "${VEXLOR_INSTALL_FOLDER}")

# The compiler's C++ runtime, its unwinder and the posix threads library.
set(vexlor_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    list(APPEND vexlor_runtime_dlls "${path}")
endforeach()
install(FILES ${vexlor_runtime_dlls} DESTINATION "${VEXLOR_INSTALL_FOLDER}")

install(FILES dist/windows/first-steps.txt DESTINATION "${VEXLOR_INSTALL_FOLDER}"
    RENAME "First steps.txt")

# The DLLs as built carry their symbols (libstdc++ alone is 23 MB); the program's own files are
# stripped by CPack.
install(CODE "
    file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VEXLOR_INSTALL_FOLDER}/*.dll\")
    foreach(dll IN LISTS dlls)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\")
    endforeach()")
