# The row generator's place in the value runs: tokens, runs, elements and
# exceptions, checked on small tables of their own.
vestoq_add_test(NAME tables_cursor_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tables_cursor_test.cpp
  LIBS vestoq_tables_data)
