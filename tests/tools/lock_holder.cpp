// Holds a write lock on a data file, as a program that is not ours might, for the lock tests.
//   lock_holder <file> classic|ofd slot1|whole <seconds>
// classic is a process-associated lock (F_SETLK), ofd one of the open file description
// (F_OFD_SETLK); slot1 locks bytes 70 to 139, whole the whole file. Prints "locked" once it
// holds the lock, then holds it for the seconds given and ends with 0; 2 when the arguments
// are wrong, 1 when the file cannot be opened or locked.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[2], "classic") != 0 && std::strcmp(argv[2], "ofd") != 0) ||
        (std::strcmp(argv[3], "slot1") != 0 && std::strcmp(argv[3], "whole") != 0)) {
        std::fputs("usage: lock_holder <file> classic|ofd slot1|whole <seconds>\n", stderr);
        return 2;
    }
    const int fd = open(argv[1], O_RDWR);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool wholeFile = std::strcmp(argv[3], "whole") == 0;
    lock.l_start = wholeFile ? 0 : 70;
    lock.l_len = wholeFile ? 0 : 70; // 0: to the end of the file, however long it grows
    const int command = std::strcmp(argv[2], "ofd") == 0 ? F_OFD_SETLK : F_SETLK;
    if (fcntl(fd, command, &lock) != 0) {
        std::perror("fcntl");
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);

    timespec hold{};
    hold.tv_sec = std::atoi(argv[4]);
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &hold, &hold) == EINTR) {
    }
    return 0;
}
