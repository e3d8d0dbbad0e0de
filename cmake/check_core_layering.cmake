# Fails when a core source includes Qt: the core must build and run without the window toolkit.
file(GLOB_RECURSE core_sources
  ${SOURCE_DIR}/src/app/* ${SOURCE_DIR}/src/web/* ${SOURCE_DIR}/src/queries/*
  ${SOURCE_DIR}/src/quote/* ${SOURCE_DIR}/src/batch/* ${SOURCE_DIR}/src/record/*)
foreach(source ${core_sources})
  file(STRINGS ${source} qt_includes REGEX "#include <Q")
  if(qt_includes)
    message(FATAL_ERROR "${source} includes Qt: ${qt_includes}")
  endif()
endforeach()
