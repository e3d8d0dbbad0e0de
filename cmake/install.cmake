# Installation (`cmake --install`) and the Debian package (`cpack -G DEB`, see scripts/package):
# the three programs, their manual pages, the bash completion of tenlevel-cli, a desktop entry, an
# icon, and the copyright file and changelog.
include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/cmake/manpages.cmake)
# Directories are created 0755 whatever the umask, as Debian wants them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TENLEVEL_PROGRAMS tenlevel-cli)
foreach(program tenlevel tenlevel-sim)
  if(TARGET ${program})
    list(APPEND TENLEVEL_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${TENLEVEL_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tenlevel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tenlevel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
if(TENLEVEL_MAN_PAGES)
  install(FILES ${TENLEVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/bash-completion/tenlevel-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Debian wants the changelog gzipped; -n leaves the time stamp out, so the bytes stay the same.
set(TENLEVEL_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${TENLEVEL_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog
          ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${TENLEVEL_CHANGELOG})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${TENLEVEL_CHANGELOG}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Packaging takes what has been built (scripts/package builds first) instead of building every
# target, the tests included, again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tenlevel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Stock quote client: ten-level order book, big orders, ticks and order queue")
# The extended description, in lines short enough for the package tools.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A desktop client for a stock-market data service. Type a six-digit stock\n"
    "code and see the ten-level order book, the big orders, the real-time ticks,\n"
    "a page of ticks and the order queue at the best bid and ask, with a\n"
    "watchlist and intraday and depth charts.\n"
    "\n"
    "The package also holds tenlevel-cli, a terminal client that runs the same\n"
    "queries and prints coloured text or JSON, and tenlevel-sim, a simulated data\n"
    "service to try both without the real one.")
# The project names no contact address yet: whoever publishes the package sets this (the default
# is on a domain reserved for examples).
set(TENLEVEL_MAINTAINER "tenlevel developers <tenlevel@example.org>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT ${TENLEVEL_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The runtime libraries (Qt, the C++ runtime) become dependencies through dpkg-shlibdeps. libcurl is
# loaded when first needed (dlopen), which dpkg-shlibdeps cannot see: libcurl4 is the package of
# its SONAME, libcurl.so.4, and is named here; the version is the oldest the web layer works with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= ${TENLEVEL_CURL_MIN_VERSION})")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/strip_comment.cmake)
include(CPack)

# The completion offers what tenlevel-cli takes.
if(TENLEVEL_BUILD_TESTS)
  add_test(NAME bash_completion
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/packaging/completion_test.sh
            ${CMAKE_SOURCE_DIR}/packaging/bash-completion/tenlevel-cli $<TARGET_FILE:tenlevel-cli>)
  set_tests_properties(bash_completion PROPERTIES LABELS package)
endif()

# The built package holds every file it should, and lintian finds no error or warning in it (when
# lintian is installed). The test builds the package into the build tree, so it only runs where
# dpkg-deb exists, under its own label, and not in sanitizer builds, which write no manual pages.
find_program(TENLEVEL_DPKG_DEB dpkg-deb)
find_program(TENLEVEL_LINTIAN lintian)
if(TENLEVEL_BUILD_TESTS AND TENLEVEL_DPKG_DEB AND NOT TENLEVEL_SANITIZE)
  set(lintian_arg "")
  if(TENLEVEL_LINTIAN)
    set(lintian_arg -DLINTIAN=${TENLEVEL_LINTIAN})
  endif()
  add_test(NAME package_contents
    COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR} -DDPKG_DEB=${TENLEVEL_DPKG_DEB}
            "-DPROGRAMS=${TENLEVEL_PROGRAMS}" ${lintian_arg}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_package.cmake)
  set_tests_properties(package_contents PROPERTIES LABELS package RUN_SERIAL ON)
endif()
