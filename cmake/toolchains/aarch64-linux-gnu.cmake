# Cross build for aarch64-linux-gnu with Debian's cross toolchain and multiarch packages.
set(VORNAKIL_TRIPLET aarch64-linux-gnu)
set(VORNAKIL_PROCESSOR aarch64)
set(VORNAKIL_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
