# The Debian package of the two programs and their manual pages: cpack -G DEB.
set(VORNAKIL_PACKAGE_MAINTAINER "Vornakil Tools Maintainers <vornakil-tools@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornakil-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VORNAKIL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "keeper's tools for the raider file VORNAKIL.DAT of a space game")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VORNAKIL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Summary line, then the long description, each of its lines indented by one space.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 Two console programs for the keeper of a multi-player space game of
 numbered sectors, players and corporations, working on the game's file
 of raider ships, VORNAKIL.DAT, in the current directory.
 .
 creator replaces the raider in slot 1 with a freshly generated invincible
 raider and shows its statistics; viewer pages through the raiders one at
 a time and never writes.")
# The runtime dependencies: dpkg-shlibdeps (package dpkg-dev) reads the libraries the
# programs link; ALSA is loaded at run time on the first tone, so it is named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libasound2 (>= 1.0.16)")
find_program(VORNAKIL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VORNAKIL_FILE file)
mark_as_advanced(VORNAKIL_DPKG_SHLIBDEPS VORNAKIL_FILE)
if(VORNAKIL_DPKG_SHLIBDEPS AND VORNAKIL_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6 (>= 2.34)")
endif()

include(CPack)

if(BUILD_TESTING)
  add_test(NAME install_tree
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DPREFIX=${CMAKE_BINARY_DIR}/install-test -DMANDIR=${CMAKE_INSTALL_MANDIR}
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
endif()

# The package test builds the package from the built programs. A sanitizer build would
# package sanitized programs that depend on the sanitizer libraries, so it is left out.
if(BUILD_TESTING AND NOT VORNAKIL_SANITIZE)
  add_test(NAME debian_package
           COMMAND ${CMAKE_COMMAND}
                   -DCPACK=${CMAKE_CPACK_COMMAND}
                   -DCPACK_CONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/package-test
                   -DPACKAGE=${CPACK_PACKAGE_NAME}
                   -DVERSION=${CPACK_PACKAGE_VERSION}
                   "-DMAINTAINER=${CPACK_DEBIAN_PACKAGE_MAINTAINER}"
                   -DMANDIR=${CMAKE_INSTALL_MANDIR}
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
  set_tests_properties(debian_package PROPERTIES
      SKIP_REGULAR_EXPRESSION "package check skipped" TIMEOUT 300)
endif()
