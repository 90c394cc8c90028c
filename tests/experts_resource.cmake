# The resource expert towards the host.
vestoq_add_test(NAME experts_resource_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/experts_resource_test.cpp
  LIBS vestoq_experts sim_host_plugin_schema sim_host sim_system)
vestoq_add_test(NAME experts_resource_sweep_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/experts_resource_sweep_test.cpp
  LIBS vestoq_experts sim_host_plugin_schema sim_host sim_system)
vestoq_add_test(NAME experts_resource_upgrade_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/experts_resource_upgrade_test.cpp
  LIBS vestoq_experts sim_host_plugin_schema sim_host sim_system)
