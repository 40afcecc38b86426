// Input: the console's input mode taken, its key and size events read and waited for, and
// the hand-off to the pipe reader where standard input is a pipe.
#include "tty.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "console_keys.h"
#include "pipe_input.h"
#include "tty_windows_state.h"

// Keys one at a time, unechoed; Ctrl-C still comes to the control handler. The window's
// size changes come as events among the keys.
void takeInput() {
    if (!console.inputIsConsole || !console.readsKeys)
        return;
    if (SetConsoleMode(console.input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT |
                                          ENABLE_EXTENDED_FLAGS |
                                          (console.savedInputMode & ENABLE_QUICK_EDIT_MODE)))
        console.inputModeSet = true;
    // Wine's console takes its terminal's keys unechoed from its first look at the input
    // on: that look comes now, before anything is shown, so that no key typed at the first
    // page is echoed.
    INPUT_RECORD record;
    DWORD n = 0;
    PeekConsoleInputW(console.input, &record, 1, &n);
}

namespace {

// A change of the window's size was read among the keys: acted on at the next wait.
bool resizeSeen = false;

// The window has been resized since the last look: what it shows is repainted whole, in its
// new size, by the next present. A console host may reflow the window's contents on a
// resize, so what it shows is no longer known.
bool takeResize() {
    if (!resizeSeen)
        return false;
    resizeSeen = false;
    ttyRepaintAll();
    return true;
}

// Keys read from the console's events and not yet handed over. One event may give more
// keys than a read takes (its repeat count); a key is never split between two reads.
std::string keysRead;

// The last read took every event the console had (fewer than it had room for), and the
// console has not been waited on since: a look that would not wait answers from that read
// instead of asking the console again, so that a key costs one wait and one read. A key
// typed in the moment since is found by the next wait, at once.
bool tookAllWaiting = false;

// Takes every event waiting, in one read, after a wait has found some: the keys into
// keysRead, a size change noted; the others (key-ups, modifiers alone, the mouse, focus)
// give nothing.
void readEvents() {
    INPUT_RECORD records[256];
    DWORD n = 0;
    if (!ReadConsoleInputW(console.input, records, static_cast<DWORD>(std::size(records)), &n))
        return;
    tookAllWaiting = n < std::size(records);
    for (DWORD r = 0; r < n; ++r) {
        if (records[r].EventType == WINDOW_BUFFER_SIZE_EVENT)
            resizeSeen = true;
        if (records[r].EventType != KEY_EVENT)
            continue;
        const KEY_EVENT_RECORD& k = records[r].Event.KeyEvent;
        for (WORD i = 0; i < (k.wRepeatCount == 0 ? 1 : k.wRepeatCount); ++i)
            appendPcKey(k.bKeyDown != 0, k.wVirtualKeyCode, k.wVirtualScanCode, k.uChar.UnicodeChar,
                        k.dwControlKeyState, keysRead);
    }
}

// How many of keysRead's first `size` bytes end on a whole key: 0 and its scan code
// stay together.
size_t wholeKeys(size_t size) {
    size_t at = 0;
    while (at < keysRead.size()) {
        const size_t next = at + (keysRead[at] == '\0' ? 2 : 1);
        if (next > size)
            break;
        at = next;
    }
    return at;
}

bool inputIsPipe() {
    return !console.inputIsConsole && pipeInputStarted(console.input);
}

InputWait waitForPipe(int timeoutMs) {
    const DWORD wait = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    if (anyNoted)
        return InputWait::signal;
    const HANDLE handles[] = {pipeInputFilled(), wakeEvent};
    const DWORD woke = WaitForMultipleObjects(wakeEvent != nullptr ? 2 : 1, handles, FALSE, wait);
    if (woke == WAIT_OBJECT_0)
        return InputWait::ready;
    if (woke == WAIT_OBJECT_0 + 1)
        ResetEvent(wakeEvent);
    return anyNoted ? InputWait::signal : InputWait::timeout;
}

} // namespace

InputWait ttyWaitInput(int timeoutMs) {
    if (inputIsPipe())
        return waitForPipe(timeoutMs);
    if (!console.inputIsConsole)
        return anyNoted ? InputWait::signal : InputWait::ready;
    const ULONGLONG deadline =
        GetTickCount64() + static_cast<ULONGLONG>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (anyNoted)
            return InputWait::signal;
        if (!keysRead.empty())
            return InputWait::ready;
        if (takeResize())
            return InputWait::signal;
        if (timeoutMs == 0 && tookAllWaiting) {
            tookAllWaiting = false;
            return InputWait::timeout;
        }
        tookAllWaiting = false;
        DWORD wait = INFINITE;
        if (timeoutMs >= 0) {
            const ULONGLONG now = GetTickCount64();
            wait = now >= deadline ? 0 : static_cast<DWORD>(deadline - now);
        }
        const HANDLE handles[] = {console.input, wakeEvent};
        const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, wait);
        if (woke == WAIT_OBJECT_0) {
            readEvents();
        } else if (woke == WAIT_OBJECT_0 + 1) {
            ResetEvent(wakeEvent);
            if (anyNoted)
                return InputWait::signal;
        } else if (woke == WAIT_TIMEOUT) {
            return InputWait::timeout;
        } else {
            return InputWait::ready;
        }
        // Only events without a key came: the wait goes on to its deadline.
        if (keysRead.empty() && timeoutMs >= 0 && GetTickCount64() >= deadline)
            return takeResize() ? InputWait::signal : InputWait::timeout;
    }
}

// Keys already in the PC's form, as they come from the console's events.
bool ttyReadsPcKeys() {
    return true;
}

long ttyReadInput(char* buffer, size_t size) {
    if (inputIsPipe())
        return pipeInputRead(buffer, size);
    if (!console.inputIsConsole) {
        DWORD n = 0;
        if (!ReadFile(console.input, buffer, static_cast<DWORD>(size), &n, nullptr))
            return 0; // a broken pipe or a failing keyboard counts as ended
        return static_cast<long>(n);
    }
    // The keys the last wait read; none yet is no end of input.
    const size_t n = wholeKeys(size);
    if (n == 0)
        return -1;
    keysRead.copy(buffer, n);
    keysRead.erase(0, n);
    return static_cast<long>(n);
}
