# Builds the Debian package from the built programs into WORK_DIR and checks it: its files,
# its control fields, and that the programs it unpacks run.
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG dpkg)
if(NOT DPKG_DEB OR NOT DPKG)
  message("dpkg-deb not found: package check skipped")
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

execute_process(COMMAND ${CPACK} -G DEB --config ${CPACK_CONFIG} -B ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed (${status}):\n${output}")
endif()
file(GLOB packages ${WORK_DIR}/*.deb)
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${WORK_DIR}, found: ${packages}")
endif()
set(deb ${packages})

# Contents: exactly the two programs, executable, and their pages; no tools of the build.
execute_process(COMMAND ${DPKG_DEB} -c ${deb} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c ${deb} failed")
endif()
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
set(files "")
foreach(entry IN LISTS entries)
  if(entry MATCHES "^-([rwx-]+) .* \\./(.+)$")
    set(mode "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
    list(APPEND files "${file}")
    if(file MATCHES "^usr/bin/" AND NOT mode STREQUAL "rwxr-xr-x")
      message(FATAL_ERROR "not executable by all: ${entry}")
    endif()
  endif()
endforeach()
list(SORT files)
set(expected usr/bin/creator usr/bin/viewer usr/${MANDIR}/man1/creator.1
             usr/${MANDIR}/man1/viewer.1)
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "package files:\n  ${files}\nexpected:\n  ${expected}\nlisting:\n${listing}")
endif()

# Control fields.
execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(field Package Version Architecture Maintainer Section Depends Description)
  execute_process(COMMAND ${DPKG_DEB} -f ${deb} ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${field} "${value}")
endforeach()
foreach(check "Package;${PACKAGE}" "Version;${VERSION}" "Architecture;${architecture}"
              "Maintainer;${MAINTAINER}" "Section;games")
  list(GET check 0 field)
  list(GET check 1 want)
  if(NOT "${${field}}" STREQUAL "${want}")
    message(FATAL_ERROR "control field ${field}: \"${${field}}\", expected \"${want}\"")
  endif()
endforeach()
foreach(dependency "libasound2 \\(>= [0-9]" "libc6 \\(>= [0-9]")
  if(NOT Depends MATCHES "(^|, )${dependency}")
    message(FATAL_ERROR "Depends \"${Depends}\" lacks ${dependency}")
  endif()
endforeach()
if(Description STREQUAL "")
  message(FATAL_ERROR "no Description")
endif()

# Unpacked, the programs run: with no VORNAKIL.DAT each reports it and ends with status 1,
# and creates nothing.
set(root ${WORK_DIR}/root)
execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${root} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()
foreach(check "viewer;VORNAKIL.DAT not found!" "creator;VORNAKIL.DAT  not found!")
  list(GET check 0 program)
  list(GET check 1 message)
  set(empty ${WORK_DIR}/run-${program})
  file(MAKE_DIRECTORY ${empty})
  execute_process(COMMAND ${root}/usr/bin/${program} WORKING_DIRECTORY ${empty}
                  INPUT_FILE /dev/null TIMEOUT 60
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  string(FIND "${output}" "${message}" at)
  if(NOT status STREQUAL "1" OR at EQUAL -1)
    message(FATAL_ERROR "${program} in an empty directory: status ${status}, output:\n${output}\n${errors}")
  endif()
  file(GLOB left ${empty}/*)
  if(left)
    message(FATAL_ERROR "${program} left files behind: ${left}")
  endif()
endforeach()

# man finds the unpacked pages where it looks for section 1.
find_program(MAN man)
if(MAN)
  foreach(page creator viewer)
    execute_process(COMMAND ${MAN} -M ${root}/usr/${MANDIR} -w 1 ${page}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT found STREQUAL "${root}/usr/${MANDIR}/man1/${page}.1")
      message(FATAL_ERROR "man does not find ${page}(1) in the package: \"${found}\"")
    endif()
  endforeach()
endif()

message(STATUS "${deb}: ${Package} ${Version} ${Architecture}, Depends: ${Depends}")
