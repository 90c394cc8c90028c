# The version-5 tables of the two- and eight-element classes.

# Their rows, generated without a store.
vestoq_add_test(NAME tables_two_eight_rows_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tables_two_eight_rows_test.cpp
  LIBS vestoq_tables_data)
