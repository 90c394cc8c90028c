# The stand-in store itself: it is the instrument every other test measures
# by, so it is tested through the declared interfaces only, slot by slot.
vestoq_add_test(NAME sim_host_test
                SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sim_host_store_test.cpp
                        ${CMAKE_CURRENT_SOURCE_DIR}/sim_host_instruments_test.cpp
                        ${CMAKE_CURRENT_SOURCE_DIR}/store_interfaces_test.cpp
                LIBS sim_host sim_system)
