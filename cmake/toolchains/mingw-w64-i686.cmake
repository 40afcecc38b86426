# 32-bit Windows (x86) console programs, cross-compiled with Debian's MinGW-w64
# (g++-mingw-w64-i686), run here under 32-bit Wine (wine32:i386, whose loader is "wine").
set(CMAKE_SYSTEM_PROCESSOR x86)
set(mingw_triplet i686-w64-mingw32)
set(VORNAKIL_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
