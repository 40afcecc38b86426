# Cross build of the core and its unit tests for s390x, a big-endian machine, with Debian's
# cross compiler (g++-s390x-linux-gnu) and its C library in /usr/s390x-linux-gnu. Debian's
# s390x lists need not match this machine's C library version, so the few s390x packages the
# tests link (GoogleTest, libvterm) are not installed but unpacked into VORNAKIL_SYSROOT by
# scripts/lib/s390x_sysroot.sh, and linked statically.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

set(VORNAKIL_SYSROOT "" CACHE PATH "Where the s390x packages the tests link are unpacked")
set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu ${VORNAKIL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(VORNAKIL_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/qemu-emulator.cmake)
vornakil_find_emulator(-L /usr/s390x-linux-gnu)
