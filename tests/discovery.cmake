# Board discovery: the type mapping, board and motion objects, the scan.
vestoq_add_test(NAME discovery_board_types_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/discovery_board_types_test.cpp)
