# Cross build for 32-bit Windows (i686 PE) with mingw-w64, for the tests: the
# -posix compilers, because GoogleTest needs std::mutex, which the win32-threads
# variant lacks. The module that ships is built with the -win32 compilers
# (toolchain-i686-mingw-win32.cmake).
set(VESTOQ_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686-common.cmake)
