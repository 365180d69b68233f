# MATLAB as a host: when MATLAB is installed, every deliverable is also built
# with CMake's FindMatlab and matlab_add_mex against MATLAB's own mex.h, with
# the separate-complex R2017b API and its 64-bit sizes, as
# <build>/matlab/<name>.mexa64. Without MATLAB nothing here is configured.
set(CELLSIM_MATLAB OFF)
if(NOT CELLSIM_SANITIZE)
  find_package(Matlab QUIET COMPONENTS MX_LIBRARY)
  if(Matlab_FOUND)
    set(CELLSIM_MATLAB ON)
    message(STATUS "MATLAB modules: ${Matlab_ROOT_DIR}")
  endif()
endif()
set(CELLSIM_MATLAB_MODULE_DIR ${CMAKE_BINARY_DIR}/matlab CACHE INTERNAL "")

if(CELLSIM_MATLAB)
  add_library(cellsim_matlab_mex INTERFACE)
  target_include_directories(cellsim_matlab_mex SYSTEM INTERFACE ${Matlab_INCLUDE_DIRS})
  target_compile_definitions(cellsim_matlab_mex INTERFACE MATLAB_DEFAULT_RELEASE=R2017b MATLAB_MEX_FILE)
endif()

# cellsim_add_matlab_module(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# Target <name>_matlab, file <build>/matlab/<name>.mexa64. matlab_add_mex
# brings MATLAB's own mexfilerequiredapiversion; its export map is replaced
# by ours, so that the module exports the same two symbols as every other
# build of it. (Its DOCUMENTATION option would make CMake compile the .m
# help file as Objective-C; the caller copies the help file instead.)
function(cellsim_add_matlab_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  set(target ${name}_matlab)
  matlab_add_mex(NAME ${target} MODULE R2017b
    SRC ${ARG_SOURCES}
    OUTPUT_NAME ${name}
    LINK_TO ${ARG_LIBRARIES} sundials_cvodes_static cellsim_matlab_mex)
  set_target_properties(${target} PROPERTIES
    LINK_FLAGS "-Wl,--as-needed"
    LIBRARY_OUTPUT_DIRECTORY ${CELLSIM_MATLAB_MODULE_DIR})
  cellsim_export_only_mex_entries(${target})
endfunction()
