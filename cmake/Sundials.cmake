# CVODES with its serial vector, dense matrix and dense solver, linked
# statically so that every module carries its own private copy.
find_path(SUNDIALS_INCLUDE_DIR cvodes/cvodes.h REQUIRED)
find_library(SUNDIALS_CVODES_STATIC NAMES libsundials_cvodes.a REQUIRED)
add_library(sundials_cvodes_static STATIC IMPORTED GLOBAL)
set_target_properties(sundials_cvodes_static PROPERTIES
  IMPORTED_LOCATION ${SUNDIALS_CVODES_STATIC}
  INTERFACE_INCLUDE_DIRECTORIES ${SUNDIALS_INCLUDE_DIR}
  INTERFACE_LINK_LIBRARIES m)
