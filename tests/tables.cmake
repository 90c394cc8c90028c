# The version-5 default tables.
# The generated rows need no store: the test links only the tables' data objects.
vestoq_add_test(NAME tables_rows_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tables_rows_test.cpp $<TARGET_OBJECTS:vestoq_tables_data>)

# The tables applied to objects of the stand-in store, the preamble included.
vestoq_add_test(NAME tables_apply_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tables_apply_test.cpp
  LIBS vestoq_tables sim_host_plugin_schema sim_host sim_system)
