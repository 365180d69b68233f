# cellsim_add_module(<name> SOURCES <files...> [LIBRARIES <targets...>])
#
# Builds one module as a MEX plug-in for the stand-in host: a shared library
# with the suffix .mexa64 that carries CVODES statically and exports exactly
# mexFunction and mexfilerequiredapiversion (version node MEX).
set(CELLSIM_MEX_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/mex.map)

function(cellsim_add_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES} $<TARGET_OBJECTS:cellsim_mex_api_version>)
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} sundials_cvodes_static cellsim_host)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".mexa64")
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
  cellsim_export_only_mex_entries(${name})
endfunction()

# Libraries linked in stay private to the module, which exports exactly what
# the version script names; every symbol it needs must resolve at link time.
function(cellsim_export_only_mex_entries target)
  target_link_options(${target} PRIVATE
    -Wl,--version-script=${CELLSIM_MEX_VERSION_SCRIPT}
    -Wl,--exclude-libs,ALL
    -Wl,--no-undefined)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CELLSIM_MEX_VERSION_SCRIPT})
endfunction()
