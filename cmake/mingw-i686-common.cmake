# What both i686 mingw-w64 toolchains share; VESTOQ_MINGW_THREADS (posix or
# win32) picks the compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VESTOQ_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${VESTOQ_MINGW_TRIPLE}-gcc-${VESTOQ_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${VESTOQ_MINGW_TRIPLE}-g++-${VESTOQ_MINGW_THREADS})
set(CMAKE_RC_COMPILER  ${VESTOQ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VESTOQ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test executables run under Wine; the Wine environment (private prefix) comes
# from the test preset.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# No MinGW runtime DLL exists where the module is loaded: link everything statically.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
