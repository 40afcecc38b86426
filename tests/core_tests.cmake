# The core's unit tests alone (VORNAKIL_CORE_ONLY), for a machine that has no build of the
# platform's libraries: the s390x check of byte order runs these under qemu. GoogleTest and
# libvterm are linked statically, so the emulator needs only the C and C++ runtimes.
find_package(GTest REQUIRED)
find_path(VORNAKIL_VTERM_INCLUDE vterm.h REQUIRED)
find_library(VORNAKIL_VTERM_LIBRARY NAMES libvterm.a vterm REQUIRED)
include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/target_tests.cmake)

file(GLOB harness_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/harness/*.cpp)
add_library(pty_harness STATIC ${harness_sources})
target_include_directories(pty_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR}/harness
                                              ${VORNAKIL_VTERM_INCLUDE})
target_link_libraries(pty_harness PUBLIC vornakil_core ${VORNAKIL_VTERM_LIBRARY} GTest::gtest)
# No program is built, so none is started.
target_compile_definitions(pty_harness PUBLIC VORNAKIL_BIN_DIR="" VORNAKIL_TEST_TOOLS_DIR=""
                                              VORNAKIL_PROGRAM_LAUNCHER=)

file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/unit/*_test.cpp)
foreach(src ${sources})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE pty_harness GTest::gtest_main GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  vornakil_discover_tests(${name} unit)
endforeach()
