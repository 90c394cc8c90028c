# The board device table and the driver version probe, over the simulated system.
vestoq_add_test(NAME discovery_device_table_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_device_table_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/discovery_device_table_version_test.cpp
  LIBS vestoq_discovery sim_system)

# The version probe over real Windows, under Wine, with the Rudvak32.dll stand-ins.
if(WIN32 AND TARGET vestoq_platform_win32 AND TARGET rudvak32_v4 AND TARGET rudvak32_v5)
  vestoq_add_test(NAME discovery_device_table_wine_test
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_device_table_wine_test.cpp
    LIBS vestoq_discovery)
  # The real Windows services under Wine, not the simulated ones; and no store
  # stand-in, which would bring the simulated system along.
  set_target_properties(discovery_device_table_wine_test PROPERTIES VESTOQ_SYSTEM vestoq_platform_win32
                        VESTOQ_HOST_UTILITIES "")
  set_target_properties(discovery_device_table_wine_test PROPERTIES
                        RUNTIME_OUTPUT_DIRECTORY ${VESTOQ_WIN32_TEST_DIR})
  add_dependencies(discovery_device_table_wine_test rudvak32_v4 rudvak32_v5)
endif()
