# Installation (`cmake --install`) and the Debian package (`cpack -G DEB`, see scripts/package):
# the three programs, a desktop entry and an icon.
include(GNUInstallDirs)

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

# Packaging takes what has been built (scripts/package builds first) instead of building every
# target, the tests included, again.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tenlevel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Stock quote client: ten-level order book, big orders, ticks and order queue")
set(CPACK_PACKAGE_CONTACT "tenlevel developers <tenlevel@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The runtime libraries (Qt, libcurl, the C++ runtime) become dependencies through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The built package holds every program. Builds the package into the build tree, so it only runs
# where dpkg-deb exists and under its own label.
find_program(TENLEVEL_DPKG_DEB dpkg-deb)
if(TENLEVEL_BUILD_TESTS AND TENLEVEL_DPKG_DEB)
  add_test(NAME package_lists_executables
    COMMAND ${CMAKE_COMMAND} -DBINARY_DIR=${CMAKE_BINARY_DIR} -DDPKG_DEB=${TENLEVEL_DPKG_DEB}
            "-DPROGRAMS=${TENLEVEL_PROGRAMS}" -P ${CMAKE_SOURCE_DIR}/cmake/check_package.cmake)
  set_tests_properties(package_lists_executables PROPERTIES LABELS package RUN_SERIAL ON)
endif()
