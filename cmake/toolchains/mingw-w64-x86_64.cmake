# Windows x64 console programs, cross-compiled with Debian's MinGW-w64
# (g++-mingw-w64-x86-64), run here under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)
set(VORNAKIL_WINE_NAMES wine64 wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
