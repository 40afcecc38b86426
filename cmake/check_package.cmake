# Builds the Debian package as Debian does, with dpkg-buildpackage from debian/, in a copy of
# the source tree (-DSOURCE_DIR) under WORK_DIR, without its tests (nocheck), and checks it:
# its files and their modes, the gzipped files, its control fields, the copyright file, the
# changelog and the sample, that the programs it unpacks run, and, when they are installed,
# lintian on the .changes (source and binary) and hardening-check.
find_program(DPKG_BUILDPACKAGE dpkg-buildpackage)
find_program(DPKG_CHECKBUILDDEPS dpkg-checkbuilddeps)
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG dpkg)
find_program(GZIP gzip)
if(NOT DPKG_BUILDPACKAGE OR NOT DPKG_CHECKBUILDDEPS OR NOT DPKG_DEB OR NOT DPKG OR NOT GZIP)
  message("dpkg-buildpackage, dpkg-deb or gzip not found (Debian package dpkg-dev): "
          "package check skipped")
  return()
endif()
# What the package build needs but its tests: debhelper, mostly.
execute_process(COMMAND ${DPKG_CHECKBUILDDEPS} -Pnocheck WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE unmet ERROR_VARIABLE unmet)
if(NOT status EQUAL 0)
  message("${unmet}package check skipped")
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
set(tree ${WORK_DIR}/${PACKAGE}-${VERSION})
file(MAKE_DIRECTORY ${tree})

# The copy of the source tree the package is built from.
set(COPY_DIR ${tree})
include(${CMAKE_CURRENT_LIST_DIR}/copy_source_tree.cmake)

# Source and binary packages. The build's environment is the packager's own, not that of a
# make or dpkg-buildpackage this test may run under.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MFLAGS
                        --unset=MAKELEVEL --unset=DEB_BUILD_PROFILES
                        "DEB_BUILD_OPTIONS=nocheck parallel=${cores}"
                        ${DPKG_BUILDPACKAGE} -us -uc -Pnocheck
                WORKING_DIRECTORY ${tree} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-buildpackage failed (${status}):\n${output}")
endif()
execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(deb ${WORK_DIR}/${PACKAGE}_${VERSION}_${architecture}.deb)
set(changes ${WORK_DIR}/${PACKAGE}_${VERSION}_${architecture}.changes)
if(NOT EXISTS ${deb} OR NOT EXISTS ${changes})
  file(GLOB made ${WORK_DIR}/*)
  message(FATAL_ERROR "dpkg-buildpackage made no ${deb} and ${changes}, but:\n  ${made}")
endif()

function(controlField out deb field)
  execute_process(COMMAND ${DPKG_DEB} -f ${deb} ${field} OUTPUT_VARIABLE value
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# Contents: the two programs under names no other package has, their pages, the copyright
# file, the changelog and the sample; everything owned by root, with the modes Debian expects.
execute_process(COMMAND ${DPKG_DEB} -c ${deb} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c ${deb} failed")
endif()
string(REGEX MATCHALL "[^\n]+" entries "${listing}")
set(files "")
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^([d-])([rwx-]+) root/root .* \\./(.*)$")
    message(FATAL_ERROR "not a plain file or folder owned by root: ${entry}")
  endif()
  set(type "${CMAKE_MATCH_1}")
  set(mode "${CMAKE_MATCH_2}")
  set(file "${CMAKE_MATCH_3}")
  set(want rw-r--r--)
  if(type STREQUAL "d" OR file MATCHES "^usr/bin/")
    set(want rwxr-xr-x)
  endif()
  if(type STREQUAL "-")
    list(APPEND files "${file}")
  endif()
  if(NOT mode STREQUAL want)
    message(FATAL_ERROR "mode ${mode}, expected ${want}: ${entry}")
  endif()
endforeach()
list(SORT files)
set(expected usr/bin/vornakil-creator usr/bin/vornakil-viewer
             usr/${MANDIR}/man1/vornakil-creator.1.gz usr/${MANDIR}/man1/vornakil-viewer.1.gz
             usr/${DOCDIR}/copyright usr/${DOCDIR}/changelog.gz
             usr/${DOCDIR}/examples/VORNAKIL.DAT)
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "package files:\n  ${files}\nexpected:\n  ${expected}\nlisting:\n${listing}")
endif()

set(root ${WORK_DIR}/root)
execute_process(COMMAND ${DPKG_DEB} -x ${deb} ${root} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -x failed")
endif()

# Gzipped as "gzip -9n" does: no file name, no time stamp, maximum compression.
foreach(file IN LISTS files)
  if(file MATCHES "\\.gz$")
    file(READ ${root}/${file} header LIMIT 9 HEX)
    if(NOT header STREQUAL "1f8b08000000000002")
      message(FATAL_ERROR "${file}: gzip header ${header}, expected that of gzip -9n")
    endif()
  endif()
endforeach()

# Control fields.
file(STRINGS ${SOURCE_DIR}/debian/control maintainer REGEX "^Maintainer: ")
string(REGEX REPLACE "^Maintainer: " "" maintainer "${maintainer}")
foreach(field Package Version Architecture Maintainer Section Priority Multi-Arch Depends
              Recommends Description)
  controlField(${field} ${deb} ${field})
endforeach()
foreach(check "Package;${PACKAGE}" "Version;${VERSION}" "Architecture;${architecture}"
              "Maintainer;${maintainer}" "Section;utils" "Priority;optional"
              "Multi-Arch;foreign")
  list(GET check 0 field)
  list(GET check 1 want)
  if(NOT "${${field}}" STREQUAL "${want}")
    message(FATAL_ERROR "control field ${field}: \"${${field}}\", expected \"${want}\"")
  endif()
endforeach()
# The libraries the programs link, found by dpkg-shlibdeps: the C library and Debian's C++
# runtime, shared rather than linked in.
foreach(library libc6 libstdc\\+\\+6)
  if(NOT Depends MATCHES "(^|, )${library} \\(>= [0-9][^)]*\\)(,|$)")
    message(FATAL_ERROR "Depends \"${Depends}\" lacks ${library} with its version")
  endif()
endforeach()
# The terminfo library is loaded, not linked: dpkg-shlibdeps does not find it.
if(NOT Depends MATCHES "(^|, )libtinfo6(,|$)")
  message(FATAL_ERROR "Depends \"${Depends}\" lacks libtinfo6")
endif()
# ALSA is loaded only for a tone: the programs run without it.
if(Depends MATCHES "libasound")
  message(FATAL_ERROR "Depends \"${Depends}\" names ALSA, which belongs in Recommends")
endif()
if(NOT Recommends MATCHES "^libasound2 \\(>= [0-9]")
  message(FATAL_ERROR "Recommends \"${Recommends}\" lacks libasound2")
endif()

# Description: the summary once, then paragraphs of lines indented by one space, " ."
# between them, none wider than 80 columns.
string(REPLACE "\n" ";" lines "${Description}")
list(POP_FRONT lines synopsis)
list(LENGTH lines count)
if(synopsis STREQUAL "" OR count LESS 2)
  message(FATAL_ERROR "Description does not start with the summary and a long text:\n${Description}")
endif()
foreach(line IN LISTS lines)
  string(LENGTH "${line}" width)
  string(STRIP "${line}" text)
  if(NOT line MATCHES "^ [^ ]" OR width GREATER 80 OR text STREQUAL synopsis)
    message(FATAL_ERROR "Description line \"${line}\" is not a line of the long text:\n${Description}")
  endif()
endforeach()
list(FIND lines " ." paragraph_break)
if(paragraph_break EQUAL -1)
  message(FATAL_ERROR "Description has no paragraph break \" .\":\n${Description}")
endif()

# The copyright file: Debian's machine-readable format, with the terms of LICENSE.
file(READ ${root}/usr/${DOCDIR}/copyright copyright)
file(READ ${SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no copyright line")
endif()
set(holder "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission " at)
string(SUBSTRING "${licence}" ${at} -1 terms)
string(STRIP "${terms}" terms)
if(NOT copyright MATCHES "^Format: https://www\\.debian\\.org/doc/packaging-manuals/copyright-format/1\\.0/\n"
   OR NOT copyright MATCHES "\n\nFiles: \\*\nCopyright: ([^\n]+)\nLicense: Expat\n(.*)$")
  message(FATAL_ERROR "copyright is not in the machine-readable format:\n${copyright}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL holder)
  message(FATAL_ERROR "copyright names \"${CMAKE_MATCH_1}\", LICENSE \"${holder}\"")
endif()
string(REGEX REPLACE "\n$" "" text "${CMAKE_MATCH_2}")
string(REPLACE "\n .\n" "\n\n" text "${text}")
string(REPLACE "\n " "\n" text "\n${text}")
string(STRIP "${text}" text)
if(NOT text STREQUAL terms)
  message(FATAL_ERROR "copyright: the licence text is not that of LICENSE:\n${copyright}")
endif()

# The changelog: its latest entry is this version.
execute_process(COMMAND ${GZIP} -dc ${root}/usr/${DOCDIR}/changelog.gz OUTPUT_VARIABLE changelog
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT changelog MATCHES "^${PACKAGE} \\(${VERSION}\\) [a-z]+; urgency=")
  message(FATAL_ERROR "changelog.gz does not begin with version ${VERSION}:\n${changelog}")
endif()

# The sample is the one the sample maker makes.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SAMPLE}
                        ${root}/usr/${DOCDIR}/examples/VORNAKIL.DAT RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the packaged sample differs from the sample maker's ${SAMPLE}")
endif()

# Unpacked, the programs run: with no VORNAKIL.DAT each reports it and ends with status 1,
# and creates nothing.
foreach(check "vornakil-viewer;VORNAKIL.DAT not found!" "vornakil-creator;VORNAKIL.DAT  not found!")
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
  foreach(page vornakil-creator vornakil-viewer)
    execute_process(COMMAND ${MAN} -M ${root}/usr/${MANDIR} -w 1 ${page}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT found STREQUAL "${root}/usr/${MANDIR}/man1/${page}.1.gz")
      message(FATAL_ERROR "man does not find ${page}(1) in the package: \"${found}\"")
    endif()
  endforeach()
endif()

# Debian's own checks, when installed: lintian on the source and binary packages with no
# error or warning (its pedantic and informational tags are shown, not counted), and every
# hardening feature of dpkg-buildflags but control-flow integrity, which Debian 12 does not
# turn on.
find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on none --pedantic --display-info ${changes}
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
  if(NOT status EQUAL 0 OR report MATCHES "(^|\n)[EW]: ")
    message(FATAL_ERROR "lintian (status ${status}):\n${report}${errors}")
  endif()
  message(STATUS "lintian: no error, no warning\n${report}")
else()
  message(STATUS "lintian not found (Debian package lintian): not run")
endif()
find_program(HARDENING_CHECK hardening-check)
if(HARDENING_CHECK)
  foreach(program vornakil-creator vornakil-viewer)
    execute_process(COMMAND ${HARDENING_CHECK} ${root}/usr/bin/${program}
                    OUTPUT_VARIABLE report ERROR_VARIABLE report)
    string(REGEX MATCHALL "[^\n]*: no[^\n]*" lacking "${report}")
    list(FILTER lacking EXCLUDE REGEX "^ *Control flow integrity:")
    if(lacking)
      message(FATAL_ERROR "hardening-check ${program}:\n${report}")
    endif()
    message(STATUS "hardening-check:\n${report}")
  endforeach()
else()
  message(STATUS "hardening-check not found (Debian package devscripts): not run")
endif()

message(STATUS "${deb}: ${Package} ${Version} ${Architecture}, Depends: ${Depends}, "
               "Recommends: ${Recommends}")
