# Board discovery: the type mapping, board and motion objects, the scan.
vestoq_add_test(NAME discovery_board_types_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_board_types_test.cpp)

# The scan against the stand-in store, the simulated Windows and a scripted driver.
set(VESTOQ_DISCOVERY_TEST_LIBS vestoq_discovery sim_host_plugin_schema sim_host sim_system)
vestoq_add_test(NAME discovery_scan_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_scan_test.cpp
  LIBS ${VESTOQ_DISCOVERY_TEST_LIBS})
vestoq_add_test(NAME discovery_driver_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_driver_test.cpp
  LIBS ${VESTOQ_DISCOVERY_TEST_LIBS})
vestoq_add_test(NAME discovery_motion_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_motion_test.cpp
  LIBS ${VESTOQ_DISCOVERY_TEST_LIBS})
vestoq_add_test(NAME discovery_sweep_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_sweep_test.cpp
  LIBS ${VESTOQ_DISCOVERY_TEST_LIBS})
vestoq_add_test(NAME discovery_call_order_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_call_order_test.cpp
  LIBS ${VESTOQ_DISCOVERY_TEST_LIBS})
