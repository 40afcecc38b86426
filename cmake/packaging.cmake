# The Debian package of the two programs, their manual pages, the copyright file and the
# changelog: cpack -G DEB.
set(VORNAKIL_PACKAGE_NAME vornakil-tools)
set(VORNAKIL_PACKAGE_MAINTAINER "Vornakil Tools Maintainers <vornakil-tools@example.org>"
    CACHE STRING "Maintainer field of the Debian package when DEBFULLNAME and DEBEMAIL are unset")
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VORNAKIL_PACKAGE_NAME})

# The copyright file in Debian's machine-readable form, made from LICENSE: its copyright line,
# and its terms as the licence's text (each line indented by one space, an empty one " .").
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n+(Permission .+[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the terms")
endif()
set(copyright "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" licence "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " licence " ${licence}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright
               @ONLY)

# The changelog kept in packaging/, gzipped as Debian's are.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog
                           ${CMAKE_BINARY_DIR}/doc/changelog
                   COMMAND ${VORNAKIL_GZIP} -9nf ${CMAKE_BINARY_DIR}/doc/changelog
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VORNAKIL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VORNAKIL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "keeper's tools for the raider file VORNAKIL.DAT of a space game")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Read by cpack when it makes the package: the Maintainer field.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_time.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VORNAKIL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# This CPack writes no Multi-Arch field of its own: the line goes in after Priority's.
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional\nMulti-Arch: foreign")
# The long description: CPack puts the summary above it, indents every line by one space
# and turns the empty line between paragraphs into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Two console programs for the keeper of a multi-player space game of
numbered sectors, players and corporations, working on the game's file
of raider ships, VORNAKIL.DAT, in the current directory.

vornakil-creator replaces the raider in slot 1 with a freshly generated
invincible raider and shows its statistics; vornakil-viewer pages
through the raiders one at a time and never writes.")
# The programs run without ALSA, silently: they load it only for a tone.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2 (>= 1.0.16)")
# The terminfo library is loaded at run time, where dpkg-shlibdeps cannot see it: it is named
# here. The libraries the programs link: dpkg-shlibdeps (package dpkg-dev) reads them and
# CPack adds them. Without it, the libc of Debian 12: the static C++ runtime calls
# arc4random, new in glibc 2.36.
set(loaded_depends "libtinfo6")
set(fallback_depends "libc6 (>= 2.36), ${loaded_depends}")
find_program(VORNAKIL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VORNAKIL_FILE file)
mark_as_advanced(VORNAKIL_DPKG_SHLIBDEPS VORNAKIL_FILE)
if(VORNAKIL_DPKG_SHLIBDEPS AND VORNAKIL_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${loaded_depends})
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${fallback_depends})
endif()

include(CPack)

if(BUILD_TESTING)
  add_test(NAME Install.TreeHoldsTheProgramsAndPages
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DPREFIX=${CMAKE_BINARY_DIR}/install-test -DMANDIR=${CMAKE_INSTALL_MANDIR}
                   -DDOCDIR=${doc_dir} -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
endif()

# The package test builds the package from the built programs. A sanitizer build would
# package sanitized programs that depend on the sanitizer libraries, so it is left out.
if(BUILD_TESTING AND NOT VORNAKIL_SANITIZE)
  add_test(NAME Package.DebianPackageIsWellFormed
           COMMAND ${CMAKE_COMMAND}
                   -DCPACK=${CMAKE_CPACK_COMMAND}
                   -DCPACK_CONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/package-test
                   -DPACKAGE=${CPACK_PACKAGE_NAME}
                   -DVERSION=${CPACK_PACKAGE_VERSION}
                   "-DMAINTAINER=${VORNAKIL_PACKAGE_MAINTAINER}"
                   "-DSUMMARY=${CPACK_PACKAGE_DESCRIPTION_SUMMARY}"
                   -DMANDIR=${CMAKE_INSTALL_MANDIR} -DDOCDIR=${doc_dir}
                   -DLICENCE=${PROJECT_SOURCE_DIR}/LICENSE
                   "-DFALLBACK_DEPENDS=${fallback_depends}"
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
  set_tests_properties(Package.DebianPackageIsWellFormed PROPERTIES
      SKIP_REGULAR_EXPRESSION "package check skipped" TIMEOUT 300)
endif()
