# The module that ships, as the Windows tests and the host tool's Windows build
# find it. The `dist` preset builds it into build/dist; the `win32` preset,
# which runs those tests, builds no module of its own, so that what is tested
# is what ships, byte for byte.
#
# Defines:
#   VESTOQ_SHIPPED_MODULE      its path on this machine
#   VESTOQ_DIST_BUILD          the build tree that made it (the dist preset's
#                              binaryDir), whose libraries the section check
#                              reads from the list that build writes there
#   vestoq_shipped_module      an interface target whose header
#                              "shipped_module.h" gives the path as the
#                              programs under Wine open it (drive Z: is /)
#   the ctest fixture vestoq_shipped_module: a test that fails, with one line
#   naming the command that builds it, when the module is missing; every test
#   that loads the module requires it.
set(VESTOQ_SHIPPED_MODULE ${CMAKE_SOURCE_DIR}/build/dist/VESTOQ.qve
    CACHE FILEPATH "The module that ships (built by the dist preset), which the Windows tests load")
set(VESTOQ_DIST_BUILD ${CMAKE_SOURCE_DIR}/build/dist-build
    CACHE PATH "The build tree of the dist preset, which made VESTOQ_SHIPPED_MODULE")
set(VESTOQ_SHIPPED_MODULE_MISSING
    "${VESTOQ_SHIPPED_MODULE} is missing: build it with ./vestoq run (or: cmake --workflow --preset dist)")

string(REPLACE "/" "\\" VESTOQ_SHIPPED_MODULE_WINDOWS "Z:${VESTOQ_SHIPPED_MODULE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/shipped_module.h.in
               ${CMAKE_BINARY_DIR}/shipped-module/shipped_module.h @ONLY)
add_library(vestoq_shipped_module INTERFACE)
target_include_directories(vestoq_shipped_module INTERFACE ${CMAKE_BINARY_DIR}/shipped-module)

if(VESTOQ_TESTS)
  add_test(NAME win32_shipped_module_present
           COMMAND bash -c "[ -f \"$1\" ] || { echo \"$2\"; exit 1; }" present
                   ${VESTOQ_SHIPPED_MODULE} ${VESTOQ_SHIPPED_MODULE_MISSING})
  set_tests_properties(win32_shipped_module_present PROPERTIES FIXTURES_SETUP vestoq_shipped_module)
endif()
