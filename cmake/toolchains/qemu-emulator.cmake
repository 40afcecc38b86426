# User-mode QEMU as the Linux cross builds' emulator: CMake and ctest put it before every
# program of the target that they run. The including file sets VORNAKIL_QEMU, the program's
# name; vornakil_find_emulator(ARG...) gives the words that follow it.
#
# It is looked for at every configure and never cached, so a build folder configured before
# qemu-user-static was installed takes it up at the next configure, and one whose qemu has
# gone says so rather than start a program that is not there. A CMAKE_CROSSCOMPILING_EMULATOR
# given on the command line (a cache entry) is the user's choice and left as it is. Without
# an emulator the programs still build; the top-level CMakeLists.txt says what is missing and
# the tests that would start the target's programs skip, saying why.
set(VORNAKIL_EMULATOR_WANTED "${VORNAKIL_QEMU} (Debian: qemu-user-static)")
macro(vornakil_find_emulator)
  if(NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
    unset(vornakil_qemu_path)
    find_program(vornakil_qemu_path ${VORNAKIL_QEMU} NO_CACHE)
    if(vornakil_qemu_path)
      set(CMAKE_CROSSCOMPILING_EMULATOR ${vornakil_qemu_path} ${ARGN})
    else()
      unset(CMAKE_CROSSCOMPILING_EMULATOR)
    endif()
  endif()
endmacro()
