// Holds an exclusive lock on slot 1 of a data file, as another Windows program might, for
// the Windows lock tests.
//   lock_holder <file> <seconds>
// Prints "locked" once it holds the lock (bytes 70 to 139, by LockFileEx), then holds it
// for the seconds given and ends with 0; 2 when the arguments are wrong, 1 when the file
// cannot be opened or locked.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: lock_holder <file> <seconds>\n", stderr);
        return 2;
    }
    const HANDLE h =
        CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "cannot open %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    OVERLAPPED slot1{};
    slot1.Offset = 70;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 70, 0, &slot1)) {
        std::fprintf(stderr, "cannot lock: error %lu\n", GetLastError());
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(std::atoi(argv[2])) * 1000);
    return 0;
}
