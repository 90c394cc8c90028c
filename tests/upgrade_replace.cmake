# The step to data version 6: two-element motion objects replaced by
# four-element ones, in the stand-in store, with a fault sweep.
vestoq_add_test(NAME upgrade_replace_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrade_replace_test.cpp
  LIBS vestoq_upgrade sim_host_plugin_schema sim_host sim_system)
