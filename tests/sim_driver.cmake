# The native driver library stand-in, through the simulated module table.
vestoq_add_test(NAME sim_driver_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sim_driver_test.cpp
                LIBS sim_driver sim_system)
