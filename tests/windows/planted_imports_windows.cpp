// A program that calls what Windows 7 does not have (GetSystemTimePreciseAsFileTime came
// with Windows 8), for the check that refuses such imports.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int main() {
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    return static_cast<int>(now.dwLowDateTime & 1);
}
