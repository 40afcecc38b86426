/* typeahead_floor: the least a program does for keys typed ahead, in C, for the typed-ahead
 * figure: raw mode on the terminal, "ready" written, then the keys read as they come, in
 * batches, and for each "+" one pread of the next slot's 70 bytes from VORNAKIL.DAT, until
 * "q" or the end of input. Nothing is drawn.
 */
#include <fcntl.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

enum { recordSize = 70 };

int main(void) {
    const int fd = open("VORNAKIL.DAT", O_RDONLY);
    if (fd < 0)
        return 1;
    const off_t records = lseek(fd, 0, SEEK_END) / recordSize;
    if (records < 2)
        return 1;
    struct termios saved, raw;
    const int terminal = tcgetattr(0, &saved) == 0;
    if (terminal) {
        raw = saved;
        raw.c_lflag &= (tcflag_t) ~(ECHO | ICANON | IEXTEN);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    if (write(1, "ready\r\n", 7) != 7)
        return 1;
    char keys[4096];
    char record[recordSize];
    off_t slot = 1;
    int status = 0;
    for (int done = 0; !done;) {
        const ssize_t n = read(0, keys, sizeof keys);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && !done; ++i) {
            if (keys[i] == 'q') {
                done = 1;
            } else if (keys[i] == '+') {
                slot = slot + 1 < records ? slot + 1 : 1;
                if (pread(fd, record, recordSize, slot * recordSize) != recordSize)
                    status = 1;
            }
        }
    }
    if (terminal)
        tcsetattr(0, TCSANOW, &saved);
    return status;
}
