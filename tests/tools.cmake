# The host tool, run as a program on the examples and on input it must refuse
# (native build; tools/ builds the tool unless its JSON library is missing).
if(NOT CMAKE_CROSSCOMPILING AND TARGET vestoq_host_common)
  vestoq_add_test(NAME tools_host_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tools_host_test.cpp
                  LIBS vestoq_host_common)
  target_compile_definitions(tools_host_test PRIVATE VESTOQ_HOST_TOOL="$<TARGET_FILE:vestoq-host>"
                             VESTOQ_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples")
  add_dependencies(tools_host_test vestoq-host)
  # What the READMEs say of the tool: the commands they show, the keys they call required.
  vestoq_add_test(NAME tools_host_docs_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tools_host_docs_test.cpp
                  LIBS vestoq_host_common)
  target_compile_definitions(tools_host_docs_test PRIVATE VESTOQ_HOST_TOOL="$<TARGET_FILE:vestoq-host>"
                             VESTOQ_EXAMPLES_DIR="${CMAKE_SOURCE_DIR}/examples"
                             VESTOQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(tools_host_docs_test vestoq-host)
endif()
