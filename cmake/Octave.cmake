# GNU Octave as a real host: every deliverable is built a second time, its
# gateway compiled against Octave's own mex.h, as a .mex file under
# <build>/octave. The model, integrator and CVODES code is linked from the
# same static libraries as the stand-in modules, so both builds run the very
# same machine code on the numbers.
#
# CELLSIM_OCTAVE (default: on when mkoctfile and octave-cli are found).
# Sanitizer builds leave it off: Octave cannot load instrumented modules.
find_program(CELLSIM_MKOCTFILE NAMES mkoctfile)
find_program(CELLSIM_OCTAVE_CLI NAMES octave-cli)
if(CELLSIM_MKOCTFILE AND CELLSIM_OCTAVE_CLI)
  set(cellsim_octave_default ON)
else()
  set(cellsim_octave_default OFF)
endif()
option(CELLSIM_OCTAVE "Build the modules for GNU Octave and test them there" ${cellsim_octave_default})
if(CELLSIM_OCTAVE AND CELLSIM_SANITIZE)
  message(STATUS "Octave modules: off in sanitizer builds")
  set(CELLSIM_OCTAVE OFF)
endif()
if(CELLSIM_OCTAVE AND NOT (CELLSIM_MKOCTFILE AND CELLSIM_OCTAVE_CLI))
  message(FATAL_ERROR "CELLSIM_OCTAVE needs mkoctfile and octave-cli (Debian: octave, liboctave-dev)")
endif()

set(CELLSIM_OCTAVE_MODULE_DIR ${CMAKE_BINARY_DIR}/octave CACHE INTERNAL "")

if(CELLSIM_OCTAVE)
  foreach(variable OCTINCLUDEDIR OCTLIBDIR)
    execute_process(COMMAND ${CELLSIM_MKOCTFILE} -p ${variable}
      OUTPUT_VARIABLE cellsim_octave_${variable} OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR cellsim_octave_${variable} STREQUAL "")
      message(FATAL_ERROR "mkoctfile -p ${variable} failed")
    endif()
  endforeach()
  # Octave's MEX functions live in liboctinterp. Linking it, as against the
  # real host's libraries, lets --no-undefined catch any symbol that Octave
  # does not provide.
  find_library(CELLSIM_OCTINTERP_LIBRARY NAMES octinterp HINTS ${cellsim_octave_OCTLIBDIR} NO_DEFAULT_PATH REQUIRED)
  find_library(CELLSIM_OCTAVE_LIBRARY NAMES octave HINTS ${cellsim_octave_OCTLIBDIR} NO_DEFAULT_PATH REQUIRED)
  message(STATUS "Octave modules: headers ${cellsim_octave_OCTINCLUDEDIR}, output ${CELLSIM_OCTAVE_MODULE_DIR}")

  # What compiling and linking against Octave's MEX interface takes; the
  # directory holding mex.h comes first so that <mex.h> resolves to it.
  add_library(cellsim_octave_mex INTERFACE)
  target_include_directories(cellsim_octave_mex SYSTEM INTERFACE
    ${cellsim_octave_OCTINCLUDEDIR} ${cellsim_octave_OCTINCLUDEDIR}/..)
  target_link_libraries(cellsim_octave_mex INTERFACE ${CELLSIM_OCTINTERP_LIBRARY} ${CELLSIM_OCTAVE_LIBRARY})
endif()

# cellsim_add_octave_module(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# Target <name>_octave, file <build>/octave/<name>.mex: the same packaging as
# cellsim_add_module (CVODES inside, exactly mexFunction and
# mexfilerequiredapiversion exported under the version node MEX).
function(cellsim_add_octave_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  set(target ${name}_octave)
  add_library(${target} MODULE ${ARG_SOURCES} $<TARGET_OBJECTS:cellsim_mex_api_version>)
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} sundials_cvodes_static cellsim_octave_mex)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name} SUFFIX ".mex"
    LIBRARY_OUTPUT_DIRECTORY ${CELLSIM_OCTAVE_MODULE_DIR})
  cellsim_export_only_mex_entries(${target})
endfunction()
