# Cross build for arm-linux-gnueabihf with Debian's cross toolchain and multiarch packages.
set(VORNAKIL_TRIPLET arm-linux-gnueabihf)
set(VORNAKIL_PROCESSOR armv7l)
set(VORNAKIL_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
