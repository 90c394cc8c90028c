# Cross build of the module that ships: the -win32 thread-model compilers.
# With them the statically linked runtime brings no POSIX threads library, and
# every function the module imports exists on Windows 95 and NT 4.0 (the
# -posix runtime imports functions of Windows XP and Vista).
set(VESTOQ_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686-common.cmake)
