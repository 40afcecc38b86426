# Tests of what a build makes for its target machine, which a cross build runs under its
# emulator. Included by CMakeLists.txt here and by core_tests.cmake.

# A test that stands for one that cannot run here: its output, the reason, is what makes
# it skip (the reason, as a pattern).
function(vornakil_add_skipped_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "${reason}")
  string(REGEX REPLACE "[][.*+?^$()|\\\\]" "\\\\\\0" pattern "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^${pattern}")
endfunction()

# A test program's tests, listed by the program itself. A cross build lists them under the
# emulator when ctest runs (so a build made before the emulator was installed needs no
# rebuild, only a configure); without the emulator, one skipped test stands for the program.
function(vornakil_discover_tests name label)
  if(DEFINED VORNAKIL_NO_EMULATOR)
    vornakil_add_skipped_test(${name}.NotRun "${VORNAKIL_NO_EMULATOR}")
    set_tests_properties(${name}.NotRun PROPERTIES LABELS ${label})
  elseif(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 120 LABELS ${label})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120 LABELS ${label})
  endif()
endfunction()

# A test whose command is a program built for the target (add_test's arguments after NAME);
# without the emulator, a skipped test in its place.
function(vornakil_add_target_test name)
  if(DEFINED VORNAKIL_NO_EMULATOR)
    vornakil_add_skipped_test(${name} "${VORNAKIL_NO_EMULATOR}")
  else()
    add_test(NAME ${name} ${ARGN})
  endif()
endfunction()
