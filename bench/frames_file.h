/* The frames pty_bench frames writes, read back for the key-to-screen floors: the first
 * page, then one frame for each "+", each after its length (4 bytes, little-endian). */
#pragma once

#include <stdio.h>
#include <stdlib.h>

enum { framesMax = 4096 };

static char* frames[framesMax];
static size_t lengths[framesMax];

/* How many frames the file holds, up to framesMax; 0 when it cannot be read. */
static int readFrames(const char* path) {
    FILE* in = fopen(path, "rb");
    if (in == NULL)
        return 0;
    int n = 0;
    unsigned char length[4];
    while (n < framesMax && fread(length, 1, sizeof length, in) == sizeof length) {
        const size_t size = (size_t)length[0] | (size_t)length[1] << 8 | (size_t)length[2] << 16 |
                            (size_t)length[3] << 24;
        frames[n] = malloc(size ? size : 1);
        if (frames[n] == NULL || fread(frames[n], 1, size, in) != size)
            break;
        lengths[n++] = size;
    }
    fclose(in);
    return n;
}
