# The board device table and the driver version probe, over the simulated system.
if(TARGET sim_system)
  vestoq_add_test(NAME discovery_device_table_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_device_table_test.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/discovery_device_table_version_test.cpp
    LIBS vestoq_core sim_system)
endif()
