# The simulated Windows that every unit test links.
vestoq_add_test(NAME sim_system_test
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sim_system_registry_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/sim_system_modules_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/sim_system_setup_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/sim_system_services_test.cpp
  LIBS sim_system)
