# Puts the module that ships into DIST: VESTOQ.qve stripped, and
# VESTOQ.qve.debug beside it, which the stripped file names in its debug link
# (.gnu_debuglink), so that a debugger finds it. DIST holds nothing else.
#   cmake -DOBJCOPY=<objcopy> -DMODULE=<built VESTOQ.qve> -DDIST=<folder> -P dist_module.cmake
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${DIST} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}")
  endif()
endfunction()

get_filename_component(name ${MODULE} NAME)
file(MAKE_DIRECTORY ${DIST})
file(REMOVE ${DIST}/${name} ${DIST}/${name}.debug)
run(${OBJCOPY} --only-keep-debug ${MODULE} ${name}.debug)
# Run in DIST, so that the link names the file alone, not a path of this machine.
run(${OBJCOPY} --strip-all --add-gnu-debuglink=${name}.debug ${MODULE} ${name})
