/* For the Windows floors: the keys typed since the last look, taken as the viewer takes
 * them, after one wait with one ReadConsoleInputW of every event waiting. */
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

/* How many "+" were pressed among the events read, up to a "q" (then *quit is set); -1 when
 * the console's input is gone. */
static int readPlusKeys(HANDLE input, int* quit) {
    INPUT_RECORD events[256];
    DWORD n = 0;
    if (WaitForSingleObject(input, INFINITE) != WAIT_OBJECT_0 ||
        !ReadConsoleInputW(input, events, 256, &n))
        return -1;
    int plus = 0;
    for (DWORD i = 0; i < n && !*quit; ++i) {
        if (events[i].EventType != KEY_EVENT || !events[i].Event.KeyEvent.bKeyDown)
            continue;
        const WCHAR c = events[i].Event.KeyEvent.uChar.UnicodeChar;
        plus += c == L'+';
        *quit = c == L'q';
    }
    return plus;
}
