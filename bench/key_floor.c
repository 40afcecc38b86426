/* key_floor: the least a program can do to answer a key with a page, in C, for the
 * key-to-screen figure.
 *
 *   key_floor FRAMES   FRAMES as pty_bench frames writes them: the first page, then one
 *                      frame for each "+"; raw mode on the terminal, the first page written,
 *                      then for each key read the next frame in one write (after the last,
 *                      the first flip's again), until "q" or the end of input; the flips
 *                      must bring the page back to where they began (a whole number of
 *                      rounds of the file's raiders), so that they can go round again
 *
 * The frames are the bytes as the terminal received them from the viewer, so output
 * processing is off too: with it, each "\r\n" in them would arrive as "\r\r\n".
 */
#include <termios.h>
#include <unistd.h>

#include "frames_file.h"

int main(int argc, char** argv) {
    const int count = argc == 2 ? readFrames(argv[1]) : 0;
    if (count < 2)
        return 2;
    struct termios saved, raw;
    const int terminal = tcgetattr(0, &saved) == 0;
    if (terminal) {
        raw = saved;
        raw.c_lflag &= (tcflag_t) ~(ECHO | ICANON | IEXTEN);
        raw.c_oflag &= (tcflag_t)~OPOST;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &raw);
    }
    if (write(1, frames[0], lengths[0]) != (ssize_t)lengths[0])
        return 1;
    int next = 1;
    char key;
    while (read(0, &key, 1) == 1 && key != 'q') {
        if (write(1, frames[next], lengths[next]) != (ssize_t)lengths[next])
            return 1;
        next = next + 1 < count ? next + 1 : 1;
    }
    if (terminal)
        tcsetattr(0, TCSANOW, &saved);
    return 0;
}
