// Holds a lease on a data file, as a file server or a network file system's client might,
// and gives it up when the system asks, for the lease tests.
//   lease_holder <file> read|write <seconds>
// Prints "leased" once it holds the lease and "released" once it has given it up; ends with
// 0 after the seconds given, 2 when the arguments are wrong, 1 when the file cannot be
// opened or leased.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

volatile sig_atomic_t breakAsked = 0;

void onBreak(int) {
    breakAsked = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[2], "read") != 0 && std::strcmp(argv[2], "write") != 0)) {
        std::fputs("usage: lease_holder <file> read|write <seconds>\n", stderr);
        return 2;
    }
    const bool write = std::strcmp(argv[2], "write") == 0;
    struct sigaction sa {};
    sa.sa_handler = onBreak;
    sigaction(SIGIO, &sa, nullptr);
    // A read lease needs a file open for reading only; a write lease one open for writing.
    const int fd = open(argv[1], write ? O_RDWR : O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    if (fcntl(fd, F_SETLEASE, write ? F_WRLCK : F_RDLCK) != 0) {
        std::perror("F_SETLEASE");
        return 1;
    }
    std::puts("leased");
    std::fflush(stdout);

    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += std::atoi(argv[3]);
    bool released = false;
    timespec step{0, 1000000};
    for (;;) {
        if (breakAsked && !released) {
            fcntl(fd, F_SETLEASE, F_UNLCK);
            released = true;
            std::puts("released");
            std::fflush(stdout);
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > end.tv_sec || (now.tv_sec == end.tv_sec && now.tv_nsec >= end.tv_nsec))
            return 0;
        nanosleep(&step, nullptr);
    }
}
