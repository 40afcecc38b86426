#include "pipe_input.h"

#include <algorithm>
#include <cstring>

namespace {

// The reader reads again once the run has taken all it read; it is left in its read when
// the run ends.
struct PipeReader {
    HANDLE input = nullptr;
    HANDLE thread = nullptr;
    HANDLE filled = nullptr; // set while bytes, or the end, wait to be taken
    HANDLE taken = nullptr;  // the run has taken them all: read on
    char bytes[256];
    DWORD count = 0;
    DWORD next = 0;
    bool ended = false;
};
PipeReader pipeReader;

DWORD WINAPI readPipe(void*) {
    for (;;) {
        DWORD n = 0;
        const BOOL ok =
            ReadFile(pipeReader.input, pipeReader.bytes, sizeof pipeReader.bytes, &n, nullptr);
        pipeReader.count = ok ? n : 0;
        pipeReader.next = 0;
        // A broken pipe counts as ended.
        pipeReader.ended = !ok || n == 0;
        SetEvent(pipeReader.filled);
        if (pipeReader.ended)
            return 0;
        WaitForSingleObject(pipeReader.taken, INFINITE);
    }
}

} // namespace

bool pipeInputStarted(HANDLE input) {
    if (GetFileType(input) != FILE_TYPE_PIPE)
        return false;
    if (pipeReader.thread == nullptr) {
        pipeReader.input = input;
        pipeReader.filled = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        pipeReader.taken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (pipeReader.filled == nullptr || pipeReader.taken == nullptr)
            return false;
        pipeReader.thread = CreateThread(nullptr, 0, readPipe, nullptr, 0, nullptr);
    }
    return pipeReader.thread != nullptr;
}

HANDLE pipeInputFilled() {
    return pipeReader.filled;
}

long pipeInputRead(char* buffer, size_t size) {
    WaitForSingleObject(pipeReader.filled, INFINITE);
    if (pipeReader.ended && pipeReader.next == pipeReader.count)
        return 0;
    const DWORD n = static_cast<DWORD>(std::min<size_t>(size, pipeReader.count - pipeReader.next));
    std::memcpy(buffer, pipeReader.bytes + pipeReader.next, n);
    pipeReader.next += n;
    if (pipeReader.next == pipeReader.count && !pipeReader.ended) {
        ResetEvent(pipeReader.filled);
        SetEvent(pipeReader.taken);
    }
    return static_cast<long>(n);
}
