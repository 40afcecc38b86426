# Copies the source tree (-DSOURCE_DIR) into COPY_DIR: the files of the project, not what a
# build or a test run left in it. Included by check_package.cmake; also runs alone
# (cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCOPY_DIR=... -P copy_source_tree.cmake).
#
# The files git knows of or would take (edits not yet committed included), or where
# the source is no git work tree, every file under it. Either way version control, every
# build folder (build, build-*, this build's own and any holding a CMakeCache.txt), what
# debian/source/options leaves out of the source package (what a package build leaves) and
# links that lead out of the tree are left out: a Wine prefix in a build folder links to /.
# Globbing goes into no linked folder (CMP0009), so it never walks out of the tree.
cmake_policy(SET CMP0009 NEW)
find_program(GIT git)
set(listed 1)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} ls-files --cached --others --exclude-standard
                  RESULT_VARIABLE listed OUTPUT_VARIABLE sources ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" sources "${sources}")
endif()
set(builds .git build build-[^/]*)
if(NOT listed EQUAL 0)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
  file(GLOB caches LIST_DIRECTORIES false RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*/CMakeCache.txt)
  list(TRANSFORM caches REPLACE "/CMakeCache.txt$" "")
  list(APPEND builds ${caches})
endif()
file(RELATIVE_PATH build_in_source ${SOURCE_DIR} ${BUILD_DIR})
list(APPEND builds ${build_in_source})
foreach(build IN LISTS builds)
  list(FILTER sources EXCLUDE REGEX "^${build}/")
endforeach()
# What the source package leaves out (debian/source/options: a package build's leftovers),
# each pattern matched as tar does, against any part of the path: "*" across folders too.
if(EXISTS ${SOURCE_DIR}/debian/source/options)
  file(STRINGS ${SOURCE_DIR}/debian/source/options ignores REGEX "^tar-ignore *= *[^ ]")
  foreach(ignore IN LISTS ignores)
    string(REGEX REPLACE "^tar-ignore *= *" "" pattern "${ignore}")
    string(REGEX REPLACE "([].+^$()|{}[\\])" "\\\\\\1" pattern "${pattern}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    string(REPLACE "?" "." pattern "${pattern}")
    list(FILTER sources EXCLUDE REGEX "(^|/)${pattern}(/|$)")
  endforeach()
endif()
file(REAL_PATH ${SOURCE_DIR} real_source)
foreach(source IN LISTS sources)
  set(path ${SOURCE_DIR}/${source})
  if(source STREQUAL "" OR NOT EXISTS ${path} OR IS_DIRECTORY ${path})
    continue()
  endif()
  if(IS_SYMLINK ${path})
    file(REAL_PATH ${path} target)
    string(FIND "${target}" "${real_source}/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
  endif()
  get_filename_component(folder ${COPY_DIR}/${source} DIRECTORY)
  file(COPY ${path} DESTINATION ${folder})
endforeach()
