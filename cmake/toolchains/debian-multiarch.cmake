# What the Linux cross builds share: Debian's cross compiler for the triplet, the libraries and
# pkg-config files of that architecture's multiarch packages (installed as PACKAGE:ARCH, in
# /usr/lib/TRIPLET), and user-mode QEMU to run what the build makes: the sample maker and the
# tests. The including file sets VORNAKIL_TRIPLET, VORNAKIL_PROCESSOR and VORNAKIL_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VORNAKIL_PROCESSOR})
set(CMAKE_C_COMPILER ${VORNAKIL_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VORNAKIL_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VORNAKIL_TRIPLET})

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VORNAKIL_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VORNAKIL_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# No binfmt_misc needed: CMake and ctest put the emulator before each program they run. The
# loader, the C library and the rest come from the multiarch packages (libc6:ARCH,
# libstdc++6:ARCH), all of one version: the cross toolchain's own loader in
# /usr/TRIPLET/lib with the multiarch C library hangs a forked child.
include(${CMAKE_CURRENT_LIST_DIR}/qemu-emulator.cmake)
vornakil_find_emulator(-L /)
