# The data-version upgrade: the writers, the class walk, the cascade and its
# steps, on the stand-in store.
vestoq_add_test(NAME upgrade_writers_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrade_writers_test.cpp
  LIBS vestoq_upgrade sim_host_plugin_schema sim_host sim_system)
vestoq_add_test(NAME upgrade_walk_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrade_walk_test.cpp
  LIBS vestoq_upgrade sim_host_plugin_schema sim_host sim_system)
vestoq_add_test(NAME upgrade_cascade_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrade_cascade_test.cpp
  LIBS vestoq_upgrade sim_host_plugin_schema sim_host sim_system)
vestoq_add_test(NAME upgrade_store_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrade_store_test.cpp
  LIBS vestoq_upgrade vestoq_tables_data sim_host_plugin_schema sim_host sim_system)
