# The seam's own code: the C-library functions with their Windows meaning.
vestoq_add_test(NAME platform_crt_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_crt_test.cpp
                LIBS sim_system)
