# Warnings for the project's own targets. VESTOQ_WERROR (on in CI) makes them errors.
option(VESTOQ_WERROR "Treat warnings as errors" OFF)

add_library(vestoq_warnings INTERFACE)
target_compile_options(vestoq_warnings INTERFACE -Wall -Wextra)
if(VESTOQ_WERROR)
  target_compile_options(vestoq_warnings INTERFACE -Werror)
endif()
