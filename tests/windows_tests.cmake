# The Windows build's tests, run under Wine by ctest through the cross-compiling emulator:
# the core's unit tests that need no terminal emulator (libvterm is not built for Windows).
# GoogleTest is built with the Windows toolchain from the sources Debian's googletest
# package installs.
set(VORNAKIL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${VORNAKIL_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(STATUS "GoogleTest's sources not found (Debian: googletest): "
                 "the Windows tests are not built")
  return()
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VORNAKIL_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own code, not held to the project's warnings.
set_target_properties(gtest gtest_main gmock gmock_main PROPERTIES COMPILE_OPTIONS -w)
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/target_tests.cmake)

# Wine is ready before the first test: a new prefix is made once, not by each test at once.
vornakil_add_target_test(Wine.PrefixReady COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit 0)
set_tests_properties(Wine.PrefixReady PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)

add_library(windows_test_support STATIC harness/raider_fixture.cpp harness/case_name.cpp)
target_include_directories(windows_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/harness)
target_link_libraries(windows_test_support PUBLIC vornakil_core gtest)

# A test program run under Wine: its sources, include folders and libraries; its tests are
# listed when ctest runs, under Wine, rather than at build time.
function(windows_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;INCLUDES;LIBRARIES")
  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE ${arg_INCLUDES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  if(DEFINED VORNAKIL_NO_EMULATOR)
    vornakil_add_skipped_test(${name}.NotRun "${VORNAKIL_NO_EMULATOR}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 LABELS unit FIXTURES_REQUIRED wine)
  endif()
endfunction()

foreach(name keys_test raider_words_test record_test screen_test)
  windows_unit_test(${name} SOURCES unit/${name}.cpp LIBRARIES windows_test_support gmock)
endforeach()

# The programs load on Windows 7 and later: nothing imported that Windows 7 lacks. The
# check itself refuses a program that calls a function of Windows 8.
add_test(NAME Windows.ProgramsLoadOnWindows7
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
                 "-DPROGRAMS=$<TARGET_FILE:creator>;$<TARGET_FILE:viewer>"
                 -P ${PROJECT_SOURCE_DIR}/cmake/check_windows_imports.cmake)
add_executable(planted_imports_windows windows/planted_imports_windows.cpp)
set_target_properties(planted_imports_windows PROPERTIES
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
add_test(NAME Windows.ImportCheckRefusesWindows8Calls
         COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP}
                 -DPROGRAMS=$<TARGET_FILE:planted_imports_windows>
                 -P ${PROJECT_SOURCE_DIR}/cmake/check_windows_imports.cmake)
set_tests_properties(Windows.ImportCheckRefusesWindows8Calls PROPERTIES
    PASS_REGULAR_EXPRESSION "planted_imports_windows.exe: KERNEL32[ \n]+GetSystemTimePreciseAsFileTime")

# The data file's rules over replaced system calls, with the Windows platform's own.
windows_unit_test(data_file_rules_test SOURCES integration/data_file_rules_test.cpp
                  INCLUDES ${VORNAKIL_PLATFORM_SHARED_DIR}
                  LIBRARIES vornakil_platform windows_test_support)
# The name search and the open's checks over a folder held in memory.
windows_unit_test(data_file_open_test SOURCES integration/data_file_open_test.cpp
                  INCLUDES ${VORNAKIL_PLATFORM_SHARED_DIR}
                  LIBRARIES vornakil_platform windows_test_support)
# The terminal drivers' rules over stand-in calls.
windows_unit_test(terminal_rules_test SOURCES integration/terminal_rules_test.cpp
                  INCLUDES ${VORNAKIL_PLATFORM_SHARED_DIR}
                  LIBRARIES vornakil_platform windows_test_support)

# The creator's whole data-file sequence once per call, a neighbour acting just before it:
# this program starts itself again for each run, the Windows platform's own calls beneath.
windows_unit_test(neighbour_loop_test
                  SOURCES integration/neighbour_loop_test.cpp neighbour/neighbour_case.cpp
                          neighbour/neighbour_child.cpp neighbour/neighbour_system_windows.cpp
                          neighbour/silent_speaker.cpp
                  INCLUDES ${VORNAKIL_PLATFORM_SHARED_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/neighbour
                  LIBRARIES creator_lib windows_test_support)

# The bounded waits for the data file against the clock, with the Windows console's own.
windows_unit_test(slot_lock_wait_test SOURCES integration/slot_lock_wait_test.cpp
                  INCLUDES ${VORNAKIL_PLATFORM_SHARED_DIR}
                  LIBRARIES vornakil_console windows_test_support)

# The viewer's screens, a slot another program holds among them, over the Windows console.
windows_unit_test(viewer_screens_test SOURCES integration/viewer_screens_test.cpp
                  INCLUDES ${VORNAKIL_PLATFORM_SHARED_DIR}
                  LIBRARIES viewer_lib windows_test_support)

# For the end-to-end tests, which the build machine's own build of the tests runs (preset
# windows-e2e): the programs under the names the tests start them by. Wine runs a Windows
# program whatever its name; another Windows program starts one by its .exe name.
set(programs_for_tests ${CMAKE_CURRENT_BINARY_DIR}/programs)
add_custom_command(
    OUTPUT ${programs_for_tests}/creator ${programs_for_tests}/viewer
    COMMAND ${CMAKE_COMMAND} -E make_directory ${programs_for_tests}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:creator> ${programs_for_tests}/creator
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:viewer> ${programs_for_tests}/viewer
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:creator> ${programs_for_tests}/creator.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:viewer> ${programs_for_tests}/viewer.exe
    DEPENDS creator viewer VERBATIM)
add_custom_target(programs_for_tests ALL
                  DEPENDS ${programs_for_tests}/creator ${programs_for_tests}/viewer)

# A Windows program holding slot 1's lock, for the end-to-end lock tests.
add_executable(lock_holder_windows windows/lock_holder_windows.cpp)
set_target_properties(lock_holder_windows PROPERTIES OUTPUT_NAME lock_holder
                      RUNTIME_OUTPUT_DIRECTORY ${programs_for_tests})
# A Windows program that runs another in its console and says whether the console's modes
# and code page are left as found.
add_executable(console_keeper_windows windows/console_keeper_windows.cpp)
set_target_properties(console_keeper_windows PROPERTIES OUTPUT_NAME console_keeper
                      RUNTIME_OUTPUT_DIRECTORY ${programs_for_tests})

# A Windows program that runs another in its console and reads the console's cells back,
# for the tests in Wine's console window.
add_executable(console_screen_windows windows/console_screen_windows.cpp)
set_target_properties(console_screen_windows PROPERTIES OUTPUT_NAME console_screen
                      RUNTIME_OUTPUT_DIRECTORY ${programs_for_tests})
# The programs as a console of Windows 7 has them, which takes no virtual-terminal mode:
# drawn through the console's cells wherever they run.
foreach(program creator viewer)
  add_executable(${program}_old_console ${PROJECT_SOURCE_DIR}/${program}/main.cpp
                                        windows/no_virtual_terminal.cpp)
  target_include_directories(${program}_old_console PRIVATE ${PROJECT_SOURCE_DIR}/platform/windows)
  target_link_libraries(${program}_old_console PRIVATE ${program}_lib)
  set_target_properties(${program}_old_console PROPERTIES OUTPUT_NAME ${program}
                        RUNTIME_OUTPUT_DIRECTORY ${programs_for_tests}/old_console)
endforeach()

# The console's key events as PC keys: the Windows platform's own mapping.
windows_unit_test(console_keys_test SOURCES windows/console_keys_test.cpp
                  ${PROJECT_SOURCE_DIR}/platform/windows/console_keys.cpp
                  INCLUDES ${PROJECT_SOURCE_DIR}/platform/windows LIBRARIES vornakil_core)

# Line ends of output that is not a console.
windows_unit_test(line_ends_test SOURCES integration/line_ends_test.cpp
                  ${PROJECT_SOURCE_DIR}/platform/shared/line_ends.cpp
                  INCLUDES ${PROJECT_SOURCE_DIR}/platform/shared)

# The screen as the cells of a console without virtual-terminal mode.
windows_unit_test(console_cells_test SOURCES windows/console_cells_test.cpp
                  ${PROJECT_SOURCE_DIR}/platform/windows/console_cells.cpp
                  INCLUDES ${PROJECT_SOURCE_DIR}/platform/windows LIBRARIES vornakil_core)

# The long form of a full path, and the data file found through it at any depth.
windows_unit_test(long_path_test SOURCES integration/long_path_test.cpp
                  ${PROJECT_SOURCE_DIR}/platform/shared/long_path.cpp
                  INCLUDES ${VORNAKIL_PLATFORM_SHARED_DIR})
windows_unit_test(deep_folder_test SOURCES windows/deep_folder_test.cpp
                  LIBRARIES vornakil_platform windows_test_support)

# The least a Windows console program does for keys typed ahead, in C: the floor of the
# typed-ahead figure under Wine (scripts/bench).
enable_language(C)
add_executable(typeahead_floor_windows ${CMAKE_SOURCE_DIR}/bench/typeahead_floor_windows.c)
set_target_properties(typeahead_floor_windows PROPERTIES OUTPUT_NAME typeahead_floor
                      RUNTIME_OUTPUT_DIRECTORY ${programs_for_tests})
# The least a Windows console program does to answer a key with a page, in C: the floor of
# the key-to-screen figure under Wine (scripts/bench).
add_executable(key_floor_windows ${CMAKE_SOURCE_DIR}/bench/key_floor_windows.c)
set_target_properties(key_floor_windows PROPERTIES OUTPUT_NAME key_floor
                      RUNTIME_OUTPUT_DIRECTORY ${programs_for_tests})
