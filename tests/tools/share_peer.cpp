// Another node of a network share, for the share tests: the game's moves on the data file
// through that node's own mount (its lock on slot 1 is lock_holder's). Statically linked, so
// that it runs in a machine that has nothing but busybox.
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
#include <string>

#include "share_moves.h"

namespace {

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
    if (move == "write" && argc == 3)
        return shareMoves::writeSlotOne(argv[2]) ? 0 : 1;
    if (move == "save" && argc == 3)
        return shareMoves::saveByRename(argv[2], shareMoves::fileBytes(argv[2])) ? 0 : 1;
    if (move == "read" && argc == 3)
        return printHex(argv[2]);
    if (move == "probe" && argc == 3)
        return probe(argv[2]);
    std::fputs("usage: share_peer write|save|read|probe <file>\n", stderr);
    return 2;
}
