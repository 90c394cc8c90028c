# The plug-in's classes in the stand-in store's schema, for tests and tools.
# Included by sim/host/CMakeLists.txt.
add_library(sim_host_plugin_schema STATIC ${CMAKE_CURRENT_LIST_DIR}/plugin_schema.cpp)
target_link_libraries(sim_host_plugin_schema PUBLIC sim_host PRIVATE vestoq_warnings)
