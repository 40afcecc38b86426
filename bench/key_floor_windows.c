/* key_floor_windows: the least a Windows console program does to answer a key with a page,
 * in C, for the key-to-screen figure under Wine.
 *
 *   key_floor_windows FRAMES   FRAMES as pty_bench frames writes them (the first page, then
 *                              one frame for each "+"): the console set as the viewer sets
 *                              it (virtual-terminal output in UTF-8, under Wine its buffer
 *                              as wide as it goes, keys unechoed), the first page written,
 *                              then after each wait one ReadConsoleInputW of every event
 *                              waiting and for each "+" the next frame in one WriteFile
 *                              (after the last, the first flip's again), until "q"
 */
#include <limits.h>

#include "console_key_batch.h"
#include "frames_file.h"

static int writeFrame(HANDLE output, int i) {
    DWORD written = 0;
    return WriteFile(output, frames[i], (DWORD)lengths[i], &written, NULL) && written == lengths[i];
}

int main(int argc, char** argv) {
    const int count = argc == 2 ? readFrames(argv[1]) : 0;
    if (count < 2)
        return 2;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD savedInput = 0, savedOutput = 0;
    if (!GetConsoleMode(input, &savedInput) || !GetConsoleMode(output, &savedOutput))
        return 2;
    SetConsoleMode(input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    // Wine's console takes its terminal's keys unechoed from its first look at the input on.
    INPUT_RECORD first;
    DWORD looked = 0;
    PeekConsoleInputW(input, &first, 1, &looked);
    SetConsoleMode(output, savedOutput | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                               ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
    const UINT savedCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    CONSOLE_SCREEN_BUFFER_INFO info;
    const BOOL widened = GetConsoleScreenBufferInfo(output, &info) &&
                         SetConsoleScreenBufferSize(output, (COORD){SHRT_MAX, info.dwSize.Y});
    if (!writeFrame(output, 0))
        return 1;
    int next = 1, status = 0;
    for (int quit = 0; !quit && status == 0;) {
        const int plus = readPlusKeys(input, &quit);
        if (plus < 0)
            break;
        for (int i = 0; i < plus && status == 0; ++i) {
            status = !writeFrame(output, next);
            next = next + 1 < count ? next + 1 : 1;
        }
    }
    if (widened)
        SetConsoleScreenBufferSize(output, info.dwSize);
    SetConsoleOutputCP(savedCodePage);
    SetConsoleMode(output, savedOutput);
    SetConsoleMode(input, savedInput);
    return status;
}
