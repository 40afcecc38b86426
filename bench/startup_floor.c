/* startup_floor: the least a run of either program must do, in C, for start-up figures.
 *
 *   startup_floor creator BYTES   open VORNAKIL.DAT for reading and writing, read slot 1,
 *                                 write BYTES bytes of screen in one write, write slot 1
 *                                 back and sync it
 *   startup_floor viewer BYTES    open VORNAKIL.DAT for reading, read slot 1, write BYTES
 *                                 bytes of screen in one write, read standard input once
 *
 * Where standard input, or else standard output, is a terminal, raw mode is set on it before
 * the write and reset after. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

enum { recordSize = 70, screenMax = 65536 };

static char screen[screenMax];

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const int creator = strcmp(argv[1], "creator") == 0;
    long bytes = strtol(argv[2], NULL, 10);
    if (bytes < 0 || bytes > screenMax)
        return 2;
    memset(screen, 'x', (size_t)bytes);

    const int fd = open("VORNAKIL.DAT", creator ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return 1;
    char record[recordSize];
    if (pread(fd, record, recordSize, recordSize) != recordSize)
        return 1;

    struct termios saved, raw;
    const int tty = isatty(0) ? 0 : 1;
    const int terminal = tcgetattr(tty, &saved) == 0;
    if (terminal) {
        raw = saved;
        raw.c_lflag &= (tcflag_t) ~(ECHO | ICANON | IEXTEN);
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(tty, TCSANOW, &raw);
    }
    if (write(1, screen, (size_t)bytes) != bytes)
        return 1;
    if (creator) {
        if (pwrite(fd, record, recordSize, recordSize) != recordSize || fdatasync(fd) != 0)
            return 1;
    } else {
        char key;
        if (read(0, &key, 1) < 0)
            return 1;
    }
    if (terminal)
        tcsetattr(tty, TCSANOW, &saved);
    close(fd);
    return 0;
}
