# GoogleTest for both builds and one helper to declare a test executable.
#
# The native build uses Debian's installed GoogleTest; the cross build compiles
# Debian's GoogleTest sources with the mingw -posix compiler.
if(CMAKE_CROSSCOMPILING)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # The sources define the GTest:: aliases themselves.
  # GoogleTest's own code is not ours to warn about.
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -w)
  endforeach()
else()
  find_package(GTest 1.10 REQUIRED)
endif()
include(GoogleTest)

# vestoq_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>]
#                 [PROPERTIES <test properties...>])
# One executable; each test case is its own ctest entry (one process per case,
# so a crash under Wine, where GCC has no SEH, is confined to that case).
# PROPERTIES are set on every case, after TIMEOUT 120.
function(vestoq_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock vestoq_warnings)
  if(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 120 ${T_PROPERTIES})
  endif()
endfunction()
