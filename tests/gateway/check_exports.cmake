# cmake -DNM=<nm> -DDIRS=<dir;dir...> -P check_exports.cmake
#
# Fails when a module in DIRS defines a dynamic symbol other than
# mexFunction and mexfilerequiredapiversion under the version node MEX (the
# node itself shows up as the absolute symbol MEX), or lacks one of the two.
# Anything else exported could clash with the host or with another module
# loaded into the same process.
cmake_minimum_required(VERSION 3.18)
set(allowed "A MEX" "T mexFunction@@MEX" "T mexfilerequiredapiversion@@MEX")

set(modules)
foreach(dir IN LISTS DIRS)
  file(GLOB found "${dir}/*.mexa64" "${dir}/*.mex")
  list(APPEND modules ${found})
endforeach()
if(NOT modules)
  message(FATAL_ERROR "no built modules under: ${DIRS}")
endif()

set(faults 0)
foreach(module IN LISTS modules)
  execute_process(COMMAND ${NM} -D --defined-only --with-symbol-versions ${module}
    RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${NM} failed on ${module}: ${errors}")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(seen)
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    # "<address> <type> <name>"; the address is dropped.
    string(STRIP "${line}" entry)
    if(entry MATCHES "^[0-9a-fA-F]+ +(.*)$")
      set(entry "${CMAKE_MATCH_1}")
    endif()
    if(entry IN_LIST allowed)
      list(APPEND seen "${entry}")
    else()
      message(SEND_ERROR "${module} exports '${entry}'")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  foreach(needed IN LISTS allowed)
    if(NOT needed IN_LIST seen)
      message(SEND_ERROR "${module} does not export '${needed}'")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
  message(STATUS "checked ${module}")
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} export fault(s)")
endif()
