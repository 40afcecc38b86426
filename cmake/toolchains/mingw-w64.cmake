# What the Windows cross builds share: Debian's MinGW-w64 for the triplet, linked statically
# so that the .exe files need no DLL beyond the system's own, and Wine to run what the build
# makes (ctest starts it through the cross-compiling emulator). The including file sets
# mingw_triplet, CMAKE_SYSTEM_PROCESSOR and VORNAKIL_WINE_NAMES (the Wine loaders to look
# for, first found first).
set(CMAKE_SYSTEM_NAME Windows)

# The POSIX thread model, for the C++ runtime's threads and mutexes.
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_triplet}-g++-posix ${mingw_triplet}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${mingw_triplet}-gcc-posix ${mingw_triplet}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_triplet}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# MinGW-w64 declares the C library's reentrant time functions (localtime_r) only when asked.
set(CMAKE_CXX_FLAGS_INIT "-D_POSIX_THREAD_SAFE_FUNCTIONS=200112L")

# Debian's Wine packages put the loaders beside their libraries, not on the PATH. Wine runs
# with the address space laid out as it is without randomisation (setarch -R): randomised,
# now and then a new Wine process finds the place of its shared user data (0x7ffe0000)
# taken and ends at once ("failed to map the shared user data: c0000018", hidden by
# WINEDEBUG=-all). When that process is the console host a program starts, the program
# runs without a console, on NUL, and ends 0 having shown nothing.
# Wine is looked for at every configure and never cached, as qemu is for the Linux ports
# (qemu-emulator.cmake); a CMAKE_CROSSCOMPILING_EMULATOR given on the command line is kept.
list(JOIN VORNAKIL_WINE_NAMES " or " vornakil_wine_names)
set(VORNAKIL_EMULATOR_WANTED "Wine (${vornakil_wine_names} in /usr/lib/wine)")
if(NOT DEFINED CACHE{CMAKE_CROSSCOMPILING_EMULATOR})
  unset(vornakil_wine)
  unset(vornakil_setarch)
  find_program(vornakil_wine NAMES ${VORNAKIL_WINE_NAMES} PATHS /usr/lib/wine
               NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
  find_program(vornakil_setarch setarch NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
  unset(CMAKE_CROSSCOMPILING_EMULATOR)
  if(vornakil_wine AND vornakil_setarch)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${vornakil_setarch} ${CMAKE_HOST_SYSTEM_PROCESSOR}
        --addr-no-randomize ${vornakil_wine})
  elseif(vornakil_wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${vornakil_wine})
  endif()
endif()
