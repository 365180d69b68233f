# CVODES 6.4.1 with its serial vector, dense matrix, dense solver and Newton
# solver, built from its source as part of the project and linked statically,
# so that every module carries its own private copy.
#
# It is compiled with flags of our own: optimised, but nothing that ties it
# to the processor that built it (no -march), no fast-math and no contraction
# into fused multiply-adds, so that its arithmetic is the same on every
# machine. -O3 vectorises only where every operation and its order stay as
# written (sums are never reassociated without fast-math), so the numbers
# are those of an unoptimised build.
# (Distribution builds may be unoptimised: Debian's is compiled at -O0.)
#
# CELLSIM_SUNDIALS_SOURCE: a SUNDIALS 6.4.1 source directory or release
#   archive. Default: the archive that scripts/install-deps.sh fetches on
#   Debian into build/sources/.
# CELLSIM_SUNDIALS_SHA256: the SHA-256 an archive must have. Default: that of
#   Debian's source archive of the release.
# CELLSIM_SYSTEM_SUNDIALS: link the installed libsundials_cvodes.a instead;
#   only the benchmark's comparison with it uses this.
include(ExternalProject)

set(cellsim_sundials_version 6.4.1)
# Also read by scripts/install-deps.sh, which fetches this archive.
set(cellsim_sundials_debian_archive sundials_6.4.1+dfsg1.orig.tar.xz)
set(cellsim_sundials_debian_sha256 c61157f1d4be06c704bea40cb131eb63ba2dada161989071604d0a0959cdf04a)
set(cellsim_sundials_c_flags "-O3 -g -ffp-contract=off -fno-fast-math")

set(CELLSIM_SUNDIALS_SOURCE "${CMAKE_SOURCE_DIR}/build/sources/${cellsim_sundials_debian_archive}"
  CACHE PATH "SUNDIALS ${cellsim_sundials_version} source directory or release archive")
set(CELLSIM_SUNDIALS_SHA256 ${cellsim_sundials_debian_sha256}
  CACHE STRING "SHA-256 of the SUNDIALS release archive")
option(CELLSIM_SYSTEM_SUNDIALS "Link the installed CVODES library instead of building it (comparison only)" OFF)

add_library(sundials_cvodes_static STATIC IMPORTED GLOBAL)

if(CELLSIM_SYSTEM_SUNDIALS)
  find_path(SUNDIALS_INCLUDE_DIR cvodes/cvodes.h REQUIRED)
  find_library(SUNDIALS_CVODES_STATIC NAMES libsundials_cvodes.a REQUIRED)
  message(STATUS "CVODES: the installed library ${SUNDIALS_CVODES_STATIC}")
  set_target_properties(sundials_cvodes_static PROPERTIES
    IMPORTED_LOCATION ${SUNDIALS_CVODES_STATIC}
    INTERFACE_INCLUDE_DIRECTORIES ${SUNDIALS_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES m)
  return()
endif()

# An archive is checked and unpacked here, at configure time, so that a wrong
# or missing source is reported before anything is built.
set(source ${CELLSIM_SUNDIALS_SOURCE})
if(IS_DIRECTORY ${source})
  set(cellsim_sundials_source_dir ${source})
elseif(EXISTS ${source})
  file(SHA256 ${source} actual_sha256)
  if(NOT actual_sha256 STREQUAL CELLSIM_SUNDIALS_SHA256)
    message(FATAL_ERROR "SUNDIALS archive ${source}\n  has SHA-256 ${actual_sha256},\n"
      "  expected ${CELLSIM_SUNDIALS_SHA256} (CELLSIM_SUNDIALS_SHA256).")
  endif()
  set(unpacked ${CMAKE_BINARY_DIR}/_deps/sundials-source-${actual_sha256})
  if(NOT EXISTS ${unpacked}/.complete)
    file(REMOVE_RECURSE ${unpacked})
    file(ARCHIVE_EXTRACT INPUT ${source} DESTINATION ${unpacked})
    file(TOUCH ${unpacked}/.complete)
  endif()
  # Release archives hold one top folder.
  file(GLOB top LIST_DIRECTORIES true ${unpacked}/*/CMakeLists.txt)
  list(LENGTH top count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "SUNDIALS archive ${source} does not hold one source folder")
  endif()
  get_filename_component(cellsim_sundials_source_dir ${top} DIRECTORY)
else()
  message(FATAL_ERROR "No SUNDIALS source at ${source}.\n"
    "  On Debian, scripts/install-deps.sh fetches it there; elsewhere pass\n"
    "  -DCELLSIM_SUNDIALS_SOURCE=<SUNDIALS ${cellsim_sundials_version} source folder or release archive>"
    " (and for an archive -DCELLSIM_SUNDIALS_SHA256=<its SHA-256>).")
endif()

file(STRINGS ${cellsim_sundials_source_dir}/CMakeLists.txt version_lines
  REGEX "^set\\(PACKAGE_VERSION_(MAJOR|MINOR|PATCH) \"[0-9]+\"\\)")
string(REGEX REPLACE "[^;]*\"([0-9]+)\"\\)" "\\1" version_parts "${version_lines}")
string(REPLACE ";" "." found_version "${version_parts}")
if(NOT found_version STREQUAL cellsim_sundials_version)
  message(FATAL_ERROR "SUNDIALS source ${cellsim_sundials_source_dir} is release '${found_version}', "
    "the modules need ${cellsim_sundials_version}")
endif()
message(STATUS "CVODES ${found_version}: built from ${cellsim_sundials_source_dir}")

set(prefix ${CMAKE_BINARY_DIR}/_deps/sundials)
set(library ${prefix}/lib/${CMAKE_STATIC_LIBRARY_PREFIX}sundials_cvodes${CMAKE_STATIC_LIBRARY_SUFFIX})
ExternalProject_Add(sundials_build
  SOURCE_DIR ${cellsim_sundials_source_dir}
  BINARY_DIR ${prefix}-build
  INSTALL_DIR ${prefix}
  CMAKE_ARGS
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_BUILD_TYPE=
    "-DCMAKE_C_FLAGS=${cellsim_sundials_c_flags}"
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    -DSUNDIALS_PRECISION=DOUBLE
    -DSUNDIALS_INDEX_SIZE=64
    -DBUILD_STATIC_LIBS=ON
    -DBUILD_SHARED_LIBS=OFF
    -DBUILD_CVODES=ON
    -DBUILD_ARKODE=OFF -DBUILD_CVODE=OFF -DBUILD_IDA=OFF -DBUILD_IDAS=OFF -DBUILD_KINSOL=OFF
    -DBUILD_NVECTOR_MANYVECTOR=OFF
    -DEXAMPLES_ENABLE_C=OFF -DEXAMPLES_ENABLE_CXX=OFF -DEXAMPLES_INSTALL=OFF
  BUILD_BYPRODUCTS ${library}
  # Quiet unless it fails: its log is kept beside its build.
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)

# The include folder must exist when the targets that use it are generated.
file(MAKE_DIRECTORY ${prefix}/include)
set_target_properties(sundials_cvodes_static PROPERTIES
  IMPORTED_LOCATION ${library}
  INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
  INTERFACE_LINK_LIBRARIES m)
add_dependencies(sundials_cvodes_static sundials_build)
