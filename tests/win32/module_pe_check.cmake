# Checks the import and export tables of the built module with objdump:
#   cmake -DOBJDUMP=<objdump> -DMODULE=<VESTOQ.qve> -P module_pe_check.cmake
#
# The module may import only system libraries and the host utility library
# quvutils.dll: the device-setup library and the driver libraries are loaded
# at run time, and no MinGW runtime DLL exists where the host runs. It exports
# exactly the four functions, by name, with their fixed ordinals.
cmake_minimum_required(VERSION 3.25)

set(allowed_imports advapi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll version.dll
    quvutils.dll)
set(expected_exports "quvCreateObjectExpert@1;quvCreateResourceExpert@2"
    "quvGetResourceExpertsAsComponents@3;quvGetObjectExpertsAsComponents@4")
list(SORT expected_exports)

execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed: ${rc}")
endif()
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

set(failures "")
set(imports "")
set(exports "")
set(in_names FALSE)
set(base "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[\t ]*DLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" dll)
    list(APPEND imports "${dll}")
    if(NOT dll IN_LIST allowed_imports)
      list(APPEND failures "unexpected import: ${CMAKE_MATCH_1}")
    endif()
  elseif(line MATCHES "^Name[\t ]+[0-9a-fA-F]+ (.+)$")
    set(export_name "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Ordinal Base[\t ]+([0-9]+)")
    set(base "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^[\t ]*\\[ *([0-9]+)\\] (.+)$")
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND exports "${CMAKE_MATCH_2}@${ordinal}")
  elseif(in_names)
    set(in_names FALSE)
  endif()
endforeach()

if(NOT "kernel32.dll" IN_LIST imports)
  list(APPEND failures "no import table read (kernel32.dll missing): objdump output not understood")
endif()
if(NOT export_name STREQUAL "VESTOQ.qve")
  list(APPEND failures "export directory names the module '${export_name}', not 'VESTOQ.qve'")
endif()
list(SORT exports)
if(NOT exports STREQUAL expected_exports)
  list(APPEND failures "exports are '${exports}', expected '${expected_exports}'")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${MODULE}:\n  ${text}")
endif()
list(JOIN imports " " text)
message(STATUS "imports: ${text}")
list(JOIN exports " " text)
message(STATUS "exports: ${text}")
