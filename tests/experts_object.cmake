# The object expert.
vestoq_add_test(NAME experts_object_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/experts_object_test.cpp
  LIBS vestoq_experts sim_host_plugin_schema sim_host sim_system)
