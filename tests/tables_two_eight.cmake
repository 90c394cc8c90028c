# The version-5 tables of the two- and eight-element classes.

# Their rows, generated without a store.
vestoq_add_test(NAME tables_two_eight_rows_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tables_two_eight_rows_test.cpp
  LIBS vestoq_tables_data)

# Both tables applied in the stand-in store, and a fault sweep.
vestoq_add_test(NAME tables_two_eight_apply_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tables_two_eight_apply_test.cpp
  LIBS vestoq_tables sim_host_plugin_schema sim_host sim_system)
