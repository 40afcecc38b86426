# Installs the build (-DBUILD_DIR) under a fresh prefix (-DPREFIX) and checks that exactly
# the two programs, under their installed names, their manual pages, the copyright and
# changelog files and the sample raider file arrive there.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${output}")
endif()

file(GLOB_RECURSE files RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT files)
set(expected bin/vornakil-creator bin/vornakil-viewer ${MANDIR}/man1/vornakil-creator.1.gz
             ${MANDIR}/man1/vornakil-viewer.1.gz ${DOCDIR}/copyright ${DOCDIR}/changelog.gz
             ${DOCDIR}/examples/VORNAKIL.DAT)
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${files}\nexpected:\n  ${expected}")
endif()
foreach(program vornakil-creator vornakil-viewer)
  execute_process(COMMAND test -x ${PREFIX}/bin/${program} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PREFIX}/bin/${program} is not executable")
  endif()
endforeach()
message(STATUS "installed under ${PREFIX}: ${files}")
