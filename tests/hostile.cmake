# The whole-module fault sweeps: every method of both experts and every
# export, with every host call failing in turn (once, and from then on), and
# Discover, the device-removal notification and the component exports under
# the simulated system's failures.
vestoq_add_test(NAME hostile_sweep_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hostile_sweep_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/hostile_writing_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/hostile_system_test.cpp
  LIBS vestoq_entry vestoq_experts vestoq_upgrade vestoq_tables vestoq_discovery sim_host_plugin_schema sim_host
       sim_system)

# The host tool's scenario reader on hostile text (native: the reader's JSON
# library is the build machine's).
if(NOT CMAKE_CROSSCOMPILING AND TARGET vestoq_host_common)
  vestoq_add_test(NAME hostile_scenario_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hostile_scenario_test.cpp ${CMAKE_SOURCE_DIR}/tools/scenario.cpp
    LIBS sim_host_plugin_schema sim_host sim_system)
endif()
