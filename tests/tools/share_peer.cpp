// Another node of a network share, for the share tests: the game's moves on the data file
// through that node's own mount. Statically linked, so that it runs in a machine that has
// nothing but busybox.
//   share_peer lock <file> <seconds>  a write lock on slot 1 (bytes 70 to 139, of the open
//                                     file description); prints "locked" once it holds it,
//                                     then holds it for the seconds given or until SIGTERM
//   share_peer write <file>           the game's record written into slot 1 in place
//   share_peer save <file>            the game's save: a new file renamed over the name
//   share_peer read <file>            prints the file's bytes as hex digits, one line
//   share_peer probe <file>           reads and writes slot 1 back as it is, and prints
//                                     "read N" or "read errno N", then "write ..." alike
// Ends with 0, 1 when the file cannot be opened or the move fails, 2 when the arguments
// are wrong.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "share_moves.h"

namespace {

int holdLock(const char* file, int seconds) {
    const int fd = open(file, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror(file);
        return 1;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = shareMoves::slotStart;
    lock.l_len = shareMoves::recordLength;
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        std::perror("fcntl");
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    timespec hold{};
    hold.tv_sec = seconds;
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &hold, &hold) == EINTR) {
    }
    return 0;
}

int printHex(const char* file) {
    const std::string bytes = shareMoves::fileBytes(file);
    for (const char c : bytes)
        std::printf("%02x", static_cast<unsigned char>(c));
    std::puts("");
    return bytes.empty() ? 1 : 0;
}

void say(const char* what, ssize_t n) {
    if (n < 0)
        std::printf("%s errno %d\n", what, errno);
    else
        std::printf("%s %zd\n", what, n);
}

int probe(const char* file) {
    const int fd = open(file, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::perror(file);
        return 1;
    }
    char slot[shareMoves::recordLength];
    const ssize_t got = pread(fd, slot, sizeof slot, shareMoves::slotStart);
    say("read", got);
    // The same bytes back where they were read, so that a write let through changes nothing.
    if (got == static_cast<ssize_t>(sizeof slot))
        say("write", pwrite(fd, slot, sizeof slot, shareMoves::slotStart));
    else
        std::puts("write not tried");
    close(fd);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string move = argc >= 3 ? argv[1] : "";
    if (move == "lock" && argc == 4)
        return holdLock(argv[2], std::atoi(argv[3]));
    if (move == "write" && argc == 3)
        return shareMoves::writeSlotOne(argv[2]) ? 0 : 1;
    if (move == "save" && argc == 3)
        return shareMoves::saveByRename(argv[2], shareMoves::fileBytes(argv[2])) ? 0 : 1;
    if (move == "read" && argc == 3)
        return printHex(argv[2]);
    if (move == "probe" && argc == 3)
        return probe(argv[2]);
    std::fputs("usage: share_peer lock <file> <seconds> | write|save|read|probe <file>\n", stderr);
    return 2;
}
