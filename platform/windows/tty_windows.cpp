#include "tty.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "console_cells.h"
#include "console_control.h"
#include "console_host.h"
#include "console_keys.h"
#include "line_ends.h"
#include "pipe_input.h"
#include "presenter.h"
#include "text_lines.h"
#include "windows_error.h"

// The console in virtual-terminal mode with the UTF-8 output code page: the renderer's
// ECMA-48 goes out as it does to a terminal; a console host that takes no virtual-terminal
// mode is drawn through its character-and-attribute cells instead. Keys come as the
// console's key events. The
// console's modes and code page are put back as found at the end of the run, on Ctrl-C
// and when the console is closed under the run.

namespace {

struct ConsoleState {
    bool started = false;
    bool readsKeys = true;
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    bool inputIsConsole = false;
    bool outputIsConsole = false;
    DWORD savedInputMode = 0;
    DWORD savedOutputMode = 0;
    UINT savedOutputCodePage = 0;
    // What is to be given back: cleared by the hand-back, which may run on the control
    // handler's thread while the main thread looks.
    std::atomic<bool> inputModeSet{false};
    std::atomic<bool> outputModeSet{false};
    COORD savedBufferSize{};
    std::atomic<bool> bufferWidened{false};
    WORD savedAttributes = 0; // for a console drawn through its cells
    int outputError = 0;
};

ConsoleState console;

// Noted by the control handler, which runs on a thread of its own.
std::atomic<bool> breakNoted{false};
std::atomic<bool> closeNoted{false};
std::atomic<bool> anyNoted{false};
std::atomic<bool> breakTaken{false};
HANDLE wakeEvent = nullptr;

// The console is taken and given back under this lock: the control handler's hand-back
// on its own thread and the main thread's at the end of the run may come at once, and
// whichever comes second waits for the first to finish, then finds nothing left to do.
SRWLOCK consoleLock = SRWLOCK_INIT;

struct ConsoleLockHeld {
    ConsoleLockHeld() { AcquireSRWLockExclusive(&consoleLock); }
    ~ConsoleLockHeld() { ReleaseSRWLockExclusive(&consoleLock); }
    ConsoleLockHeld(const ConsoleLockHeld&) = delete;
    ConsoleLockHeld& operator=(const ConsoleLockHeld&) = delete;
};

// Once: each part given back clears its own flag.
void giveConsoleBack() {
    const ConsoleLockHeld held;
    if (console.bufferWidened) {
        SetConsoleScreenBufferSize(console.output, console.savedBufferSize);
        console.bufferWidened = false;
    }
    if (console.outputModeSet) {
        SetConsoleMode(console.output, console.savedOutputMode);
        SetConsoleOutputCP(console.savedOutputCodePage);
        console.outputModeSet = false;
    }
    if (console.inputModeSet) {
        SetConsoleMode(console.input, console.savedInputMode);
        console.inputModeSet = false;
    }
}

// Ctrl-C and Ctrl-Break are the run's break, acted on at the console's next safe point.
// A console closed (or the session ending) leaves the process a few seconds: the run is
// woken to end as on a hang-up, and the console is given back here should it not be done
// by then.
BOOL WINAPI onConsoleControl(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        // A break ends the run: those after the first taken are the same keypress told
        // twice (Wine tells it both from its terminal's signal and from the key itself).
        if (breakTaken)
            return TRUE;
        breakNoted = true;
    } else
        closeNoted = true;
    anyNoted = true;
    if (wakeEvent != nullptr)
        SetEvent(wakeEvent);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    Sleep(3000);
    giveConsoleBack();
    return FALSE;
}

void readConsoleSize() {
    if (console.bufferWidened)
        return; // its width is no longer the window's
    RenderTarget& target = presenter.target;
    target.rows = screenRows;
    target.columns = screenColumns;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (console.outputIsConsole && GetConsoleScreenBufferInfo(console.output, &info)) {
        const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
        const int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (rows > 0 && columns > 0) {
            target.rows = rows;
            target.columns = columns;
        }
    }
}

// Wine's console on a terminal passes escape sequences on, but counts their bytes as
// columns and breaks the row where they add up to its width: under Wine the buffer is made
// as wide as it goes for the run, which leaves the rows to the escape sequences.
void widenBufferUnderWine() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!console.outputModeSet || !underWine() || !GetConsoleScreenBufferInfo(console.output, &info))
        return;
    console.savedBufferSize = info.dwSize;
    if (SetConsoleScreenBufferSize(console.output, COORD{SHRT_MAX, info.dwSize.Y}))
        console.bufferWidened = true;
}

void noteOutputError(DWORD error) {
    if (console.outputError == 0)
        console.outputError = static_cast<int>(error != 0 ? error : ERROR_WRITE_FAULT);
}

LineEnds fileLineEnds; // of output that is not a console

void writeOutput(std::string_view bytes) {
    std::string withCrLf;
    if (!console.outputIsConsole) {
        appendWithCrLf(bytes, fileLineEnds, withCrLf);
        bytes = withCrLf;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(console.output, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                       nullptr)) {
            noteOutputError(GetLastError());
            return;
        }
        if (n == 0) {
            noteOutputError(0);
            return;
        }
        done += n;
    }
}

// The whole screen into the console's window, from its top left, and the cursor where the
// screen has it.
bool writeCells(const Screen& s) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console.output, &info)) {
        noteOutputError(GetLastError());
        return false;
    }
    ConsoleCell cells[screenRows * screenColumns];
    consoleCells(console.output, s, cells);
    static CHAR_INFO out[screenRows * screenColumns];
    for (int i = 0; i < screenRows * screenColumns; ++i) {
        out[i].Char.UnicodeChar = static_cast<WCHAR>(cells[i].character);
        out[i].Attributes = cells[i].attributes;
    }
    const SHORT left = info.srWindow.Left;
    const SHORT top = info.srWindow.Top;
    SMALL_RECT region{left, top, static_cast<SHORT>(left + screenColumns - 1),
                      static_cast<SHORT>(top + screenRows - 1)};
    if (!WriteConsoleOutputW(console.output, out, COORD{screenColumns, screenRows}, COORD{0, 0},
                             &region)) {
        noteOutputError(GetLastError());
        return false;
    }
    SetConsoleCursorPosition(console.output, COORD{static_cast<SHORT>(left + s.column - 1),
                                               static_cast<SHORT>(top + s.row - 1)});
    return true;
}

// Blanks what the screen drew from the window's top left (all of the window, and the
// screen's cells past its edges), in the console's own colours, and puts the cursor there:
// WriteConsoleW leaves a row's cells past what it writes as they were.
bool clearScreenCells() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console.output, &info)) {
        noteOutputError(GetLastError());
        return false;
    }
    const SMALL_RECT& window = info.srWindow;
    const auto columns =
        static_cast<SHORT>(std::max(window.Right - window.Left + 1, screenColumns));
    const auto rows = static_cast<SHORT>(std::max(window.Bottom - window.Top + 1, screenRows));
    std::vector<CHAR_INFO> blanks(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (CHAR_INFO& cell : blanks) {
        cell.Char.UnicodeChar = L' ';
        cell.Attributes = console.savedAttributes;
    }
    SMALL_RECT region{window.Left, window.Top, static_cast<SHORT>(window.Left + columns - 1),
                      static_cast<SHORT>(window.Top + rows - 1)};
    if (!WriteConsoleOutputW(console.output, blanks.data(), COORD{columns, rows}, COORD{0, 0},
                             &region) ||
        !SetConsoleCursorPosition(console.output, COORD{window.Left, window.Top})) {
        noteOutputError(GetLastError());
        return false;
    }
    return true;
}

// The text form into a console drawn through its cells: one glyph a cell, in the glyphs
// its font draws (console_host.h), never bytes in a code page the console does not have.
// A line as wide as the buffer wraps the cursor to column 1, of the next row or, on the
// buffer's last row, of that row once the buffer has scrolled up under it; a line of
// glyphs alone ends in column 1 no other way, and the line end follows only where it has
// not.
void writeLines(std::string_view text, bool afterScreen) {
    if (afterScreen && !clearScreenCells())
        return;
    std::vector<std::string_view> lines;
    size_t at = 0;
    for (std::string_view line; nextLine(text, at, line);)
        lines.push_back(line);
    static Screen page;
    static ConsoleCell cells[screenRows * screenColumns];
    for (size_t first = 0; first < lines.size(); first += screenRows) {
        for (int row = 0; row < screenRows; ++row) {
            const size_t i = first + static_cast<size_t>(row);
            const std::string_view line = i < lines.size() ? lines[i] : std::string_view();
            for (int column = 0; column < screenColumns; ++column)
                page.cells[row][column].ch =
                    static_cast<size_t>(column) < line.size()
                        ? static_cast<uint8_t>(line[static_cast<size_t>(column)])
                        : ' ';
        }
        consoleCells(console.output, page, cells);
        for (size_t i = first; i < lines.size() && i < first + screenRows; ++i) {
            std::wstring wide;
            const size_t row = i - first;
            for (size_t column = 0; column < lines[i].size() && column < screenColumns; ++column)
                wide += static_cast<wchar_t>(cells[row * screenColumns + column].character);
            DWORD n = 0;
            if (!wide.empty() && !WriteConsoleW(console.output, wide.data(),
                                                static_cast<DWORD>(wide.size()), &n, nullptr)) {
                noteOutputError(GetLastError());
                return;
            }
            CONSOLE_SCREEN_BUFFER_INFO after;
            const bool wrapped = !wide.empty() && GetConsoleScreenBufferInfo(console.output, &after) &&
                                 after.dwCursorPosition.X == 0;
            if (!wrapped && !WriteConsoleW(console.output, L"\r\n", 2, &n, nullptr)) {
                noteOutputError(GetLastError());
                return;
            }
        }
    }
}

// Virtual-terminal output with the wrap at the last column held back, as a terminal's;
// without the hold-back the bottom right cell is left alone. A console that takes no
// virtual-terminal mode (an old console host) gets the screen through its cells.
void takeOutput() {
    RenderTarget& target = presenter.target;
    target = ecma48Target();
    target.codeset = Codeset::utf8;
    presenter.terminal = console.outputIsConsole;
    presenter.write = writeOutput;
    if (!console.outputIsConsole)
        return;
    console.savedOutputCodePage = GetConsoleOutputCP();
    const DWORD vt = console.savedOutputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                     ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (setVirtualTerminalMode(console.output, vt | DISABLE_NEWLINE_AUTO_RETURN)) {
        console.outputModeSet = true;
    } else if (setVirtualTerminalMode(console.output, vt)) {
        console.outputModeSet = true;
        target.lateWrap = false;
    } else {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (GetConsoleScreenBufferInfo(console.output, &info)) {
            presenter.writeCells = writeCells;
            presenter.writeLines = writeLines;
            console.savedAttributes = info.wAttributes;
        } else {
            target.plainText = true;
        }
    }
    if (console.outputModeSet)
        SetConsoleOutputCP(CP_UTF8);
    presenter.buffer.reserve(4096);
}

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

// Takes every event waiting, in one read, after a wait has found some: the keys into
// keysRead, a size change noted; the others (key-ups, modifiers alone, the mouse, focus)
// give nothing.
void readEvents() {
    INPUT_RECORD records[256];
    DWORD n = 0;
    if (!ReadConsoleInputW(console.input, records, static_cast<DWORD>(std::size(records)), &n))
        return;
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

} // namespace

void sleepUnlessNoted(unsigned long ms) {
    if (anyNoted)
        return;
    if (wakeEvent == nullptr) {
        Sleep(ms);
        return;
    }
    WaitForSingleObject(wakeEvent, ms);
}

void ttyStart(bool readsKeys) {
    if (console.started)
        return;
    console.started = true;
    console.readsKeys = readsKeys;
    console.input = GetStdHandle(STD_INPUT_HANDLE);
    console.output = GetStdHandle(STD_OUTPUT_HANDLE);
    console.inputIsConsole = GetConsoleMode(console.input, &console.savedInputMode) != 0;
    console.outputIsConsole = GetConsoleMode(console.output, &console.savedOutputMode) != 0;
    wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A console closed while it is being taken is given back once all of it is taken.
    const ConsoleLockHeld held;
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    noteOwnConsole(console.output);
    takeOutput();
    readConsoleSize();
    widenBufferUnderWine();
    takeInput();
}

void ttyStop(const Screen& s) {
    if (!console.started || presenter.stopped)
        return;
    // Drawn through the cells: the console's own colours again for the shell.
    if (presenter.writeCells)
        SetConsoleTextAttribute(console.output, console.savedAttributes);
    // The hand-back leaves the cursor at the start of a row. Under Wine a carriage return
    // there tells its console so too, which would otherwise move the cursor to where its
    // count of columns has it once the buffer is narrowed again.
    presentLast(presenter, s, writeOutput, console.bufferWidened ? "\r" : "");
    // Keys typed to the viewer and left unread were meant for it, never for the shell.
    if (console.inputModeSet)
        FlushConsoleInputBuffer(console.input);
    giveConsoleBack();
    presenter.stopped = true;
}

void ttyWriteOutput(std::string_view bytes) {
    writeOutput(bytes);
}

int ttyOutputError() {
    return console.outputError;
}

void ttyReportLostOutput(int error) {
    const std::string line = windowsProgramName() + ": cannot write to standard output: " +
                             windowsErrorText(static_cast<unsigned long>(error)) + "\r\n";
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &n,
              nullptr);
}

namespace {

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

bool ttyHungUp() {
    return false;
}

int ttyTakeSignal() {
    if (!anyNoted)
        return 0;
    anyNoted = false;
    if (wakeEvent != nullptr)
        ResetEvent(wakeEvent);
    if (breakNoted.exchange(false)) {
        breakTaken = true;
        if (closeNoted)
            anyNoted = true;
        return SIGINT;
    }
    if (closeNoted.exchange(false))
        return ttyHangUpSignal;
    return 0;
}

bool ttySignalNoted() {
    return anyNoted;
}

unsigned ttyContinues() {
    return 0;
}

// Windows has no stop of a console program: nothing to give back.
void ttySuspend(const Screen& s) {
    ttyRepaintAll();
    ttyPresent(s);
}

void ttyRepaintAll() {
    readConsoleSize();
    forgetShown(presenter);
}

void ttyDieBySignal(const Screen& s, int sig) {
    ttyStop(s);
    ExitProcess(static_cast<UINT>(128 + sig));
}
