# Cross build for s390x-linux-gnu with Debian's cross toolchain and multiarch packages.
set(VORNAKIL_TRIPLET s390x-linux-gnu)
set(VORNAKIL_PROCESSOR s390x)
set(VORNAKIL_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-multiarch.cmake)
