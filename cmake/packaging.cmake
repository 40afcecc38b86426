# What an install carries beside the programs and their manual pages: the copyright file,
# the changelog and a sample raider file to try the programs on. The Debian package is made
# from debian/ by dpkg-buildpackage; the copyright file and the changelog are kept there.
set(VORNAKIL_PACKAGE_NAME vornakil-tools)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VORNAKIL_PACKAGE_NAME})
set(debian_dir ${PROJECT_SOURCE_DIR}/debian)

# The changelog gzipped as Debian's are.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${debian_dir}/changelog
                           ${CMAKE_BINARY_DIR}/doc/changelog
                   COMMAND ${VORNAKIL_GZIP} -9nf ${CMAKE_BINARY_DIR}/doc/changelog
                   DEPENDS ${debian_dir}/changelog VERBATIM)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${debian_dir}/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${doc_dir})

# The sample, made by the sample maker as the build runs. When cross-compiling, the maker
# runs through CMAKE_CROSSCOMPILING_EMULATOR (CMake puts it before the program).
set(sample ${CMAKE_BINARY_DIR}/doc/examples/VORNAKIL.DAT)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "cross-compiling: the sample maker needs CMAKE_CROSSCOMPILING_EMULATOR "
                      "(such as qemu-aarch64) to run")
endif()
add_custom_command(OUTPUT ${sample}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc/examples
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${sample}
                   COMMAND make_sample ${sample}
                   DEPENDS make_sample VERBATIM)
add_custom_target(sample ALL DEPENDS ${sample})
install(FILES ${sample} DESTINATION ${doc_dir}/examples)

if(BUILD_TESTING)
  add_test(NAME Install.TreeHoldsTheProgramsAndPages
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DPREFIX=${CMAKE_BINARY_DIR}/install-test -DMANDIR=${CMAKE_INSTALL_MANDIR}
                   -DDOCDIR=${doc_dir} -P ${CMAKE_CURRENT_LIST_DIR}/check_install.cmake)
endif()

# The package test builds the package with dpkg-buildpackage from a copy of the source tree
# and checks it. It is left out of sanitizer builds, which have no bearing on it, and labelled
# "package" so that the Debian build, which runs the suite, does not build itself again.
if(BUILD_TESTING AND NOT VORNAKIL_SANITIZE)
  add_test(NAME Package.DebianPackageIsWellFormed
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_BINARY_DIR}/package-test
                   -DPACKAGE=${VORNAKIL_PACKAGE_NAME} -DVERSION=${PROJECT_VERSION}
                   -DMANDIR=${CMAKE_INSTALL_MANDIR} -DDOCDIR=${doc_dir} -DSAMPLE=${sample}
                   -P ${CMAKE_CURRENT_LIST_DIR}/check_package.cmake)
  set_tests_properties(Package.DebianPackageIsWellFormed PROPERTIES LABELS package
      SKIP_REGULAR_EXPRESSION "package check skipped" TIMEOUT 600)
endif()
