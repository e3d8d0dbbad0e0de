# Builds the Debian package from an already built tree and runs lintian on it: fails when lintian
# reports an error or a warning. The warnings it gives for a build without Debian's hardening
# flags (scripts/package builds with them) are left out.
# Inputs: BINARY_DIR, LINTIAN.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/build_package.cmake)
set(out ${BINARY_DIR}/lintian-check)
tenlevel_build_package(deb ${out})
execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${deb}
                RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "lintian on ${deb}:\n${report}")
endif()
message(STATUS "lintian finds nothing in ${deb}")
file(REMOVE_RECURSE ${out})
