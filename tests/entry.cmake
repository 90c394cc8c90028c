# Unit tests of the exported functions and the module's resources.

vestoq_add_test(NAME entry_factory_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entry_factory_test.cpp)

vestoq_add_test(NAME entry_resource_text_test
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entry_resource_text_test.cpp)
target_compile_definitions(entry_resource_text_test PRIVATE
                           VESTOQ_BINDING_CLASSES_FILE="${CMAKE_SOURCE_DIR}/resources/binding_classes.txt")

vestoq_add_test(NAME entry_exports_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/entry_exports_test.cpp
                LIBS vestoq_entry sim_host sim_system)
