# Store access: InterfacePtr, CquvException and the wrappers, attribute paths,
# links, unique names, tree removal, and the plug-in's classes in the stand-in.
vestoq_add_test(NAME store_test
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/store_pointer_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/store_attribute_path_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/store_links_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/store_unique_name_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/store_schema_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/store_memory_test.cpp
  LIBS vestoq_store sim_host_plugin_schema sim_host sim_system)
