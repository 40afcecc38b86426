/* typeahead_floor_windows: the least a Windows console program does for keys typed ahead,
 * in C, for the typed-ahead figure: the console's keys unechoed, "ready" written, then after
 * each wait one ReadConsoleInputW of every event waiting, and for each "+" one 70-byte
 * ReadFile of the next slot of VORNAKIL.DAT, until "q". Nothing is drawn.
 */
#include "console_key_batch.h"

enum { recordSize = 70 };

int main(void) {
    const HANDLE file = CreateFileW(L"VORNAKIL.DAT", GENERIC_READ, FILE_SHARE_READ, NULL,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart / recordSize < 2)
        return 1;
    const LONGLONG records = size.QuadPart / recordSize;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    const BOOL console = GetConsoleMode(input, &saved);
    if (console)
        SetConsoleMode(input, ENABLE_PROCESSED_INPUT);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "ready\r\n", 7, &written, NULL);
    char record[recordSize];
    LONGLONG slot = 1;
    int status = 0;
    for (int quit = 0; !quit;) {
        const int plus = readPlusKeys(input, &quit);
        if (plus < 0)
            break;
        for (int i = 0; i < plus; ++i) {
            slot = slot + 1 < records ? slot + 1 : 1;
            LARGE_INTEGER at;
            at.QuadPart = slot * recordSize;
            DWORD got = 0;
            if (!SetFilePointerEx(file, at, NULL, FILE_BEGIN) ||
                !ReadFile(file, record, recordSize, &got, NULL) || got != recordSize)
                status = 1;
        }
    }
    if (console)
        SetConsoleMode(input, saved);
    CloseHandle(file);
    return status;
}
