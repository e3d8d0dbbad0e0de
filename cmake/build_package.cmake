# For the package checks (cmake -P): tenlevel_build_package(DEB_VAR DIR) builds the Debian package
# of the build tree BINARY_DIR into DIR with cpack and sets DEB_VAR to the .deb's path. Stops the
# script when cpack fails or makes anything but one .deb.
function(tenlevel_build_package deb_var dir)
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND cpack -G DEB -B ${dir} --config ${BINARY_DIR}/CPackConfig.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${log}")
  endif()
  file(GLOB debs ${dir}/*.deb)
  list(LENGTH debs count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb in ${dir}, found: ${debs}")
  endif()
  set(${deb_var} ${debs} PARENT_SCOPE)
endfunction()
