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

# The sample, made by the sample maker as the build runs. A cross build runs the maker through
# CMAKE_CROSSCOMPILING_EMULATOR when one is given (CMake puts it before the program), and
# otherwise builds it once more for the build machine, with its own compiler, from the
# sources of the maker and of the libraries it links, wherever they are.
set(sample ${CMAKE_BINARY_DIR}/doc/examples/VORNAKIL.DAT)
set(sample_maker make_sample)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VORNAKIL_BUILD_CXX NAMES c++ g++ REQUIRED)
  mark_as_advanced(VORNAKIL_BUILD_CXX)
  set(targets make_sample)
  set(seen "")
  set(sources "")
  set(includes "")
  while(targets)
    list(POP_FRONT targets target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(own ${target} SOURCES)
    list(FILTER own INCLUDE REGEX "\\.(c|cc|cpp|cxx)$")
    list(TRANSFORM own PREPEND ${dir}/ REGEX "^[^/]")
    list(APPEND sources ${own})
    list(APPEND includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
    get_target_property(linked ${target} LINK_LIBRARIES)
    foreach(library IN LISTS linked)
      if(TARGET ${library})
        list(APPEND targets ${library})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES sources)
  set(sample_maker ${CMAKE_BINARY_DIR}/doc/make_sample-for-build)
  add_custom_command(OUTPUT ${sample_maker}
                     COMMAND ${VORNAKIL_BUILD_CXX} -std=c++20 -O1
                             "-I$<JOIN:$<REMOVE_DUPLICATES:${includes}>,;-I>" ${sources}
                             -o ${sample_maker}
                     DEPENDS ${sources} COMMAND_EXPAND_LISTS VERBATIM)
endif()
add_custom_command(OUTPUT ${sample}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc/examples
                   COMMAND ${CMAKE_COMMAND} -E rm -f ${sample}
                   COMMAND ${sample_maker} ${sample}
                   DEPENDS ${sample_maker} VERBATIM)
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
