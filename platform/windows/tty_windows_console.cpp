// The console taken at the start of the run and given back at its end: its modes, its code
// page, its size as read, and under Wine its buffer widened; the console's calls for the
// terminal driver's rules (terminal_primitives.h).
#include <climits>

#include "console_host.h"
#include "presenter.h"
#include "terminal_primitives.h"
#include "tty_windows_state.h"

ConsoleState console;

SRWLOCK consoleLock = SRWLOCK_INIT;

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

void terminalCall::readSize() {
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

namespace {

// Wine's console on a terminal passes escape sequences on, but counts their bytes as
// columns and breaks the row where they add up to its width: under Wine the buffer is made
// as wide as it goes for the run, which leaves the rows to the escape sequences.
void widenBufferUnderWine() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!console.outputModeSet || !underWine() ||
        !GetConsoleScreenBufferInfo(console.output, &info))
        return;
    console.savedBufferSize = info.dwSize;
    if (SetConsoleScreenBufferSize(console.output, COORD{SHRT_MAX, info.dwSize.Y}))
        console.bufferWidened = true;
}

} // namespace

void terminalCall::take(bool readsKeys) {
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
    terminalCall::readSize();
    widenBufferUnderWine();
    takeInput();
}

// Windows stops no console program: nothing is given back to be taken again.
void terminalCall::takeAgain() {}

void terminalCall::giveBack() {
    giveConsoleBack();
}

bool terminalCall::readsKeysRaw() {
    return console.inputModeSet;
}

void terminalCall::dropUnreadKeys() {
    FlushConsoleInputBuffer(console.input);
}

// Drawn through the cells: the console's own colours again for the shell.
void terminalCall::beforeLastScreen() {
    if (presenter.writeCells)
        SetConsoleTextAttribute(console.output, console.savedAttributes);
}

// The hand-back leaves the cursor at the start of a row. Under Wine a carriage return there
// tells its console so too, which would otherwise move the cursor to where its count of
// columns has it once the buffer is narrowed again.
std::string_view terminalCall::afterLastScreen() {
    return console.bufferWidened ? "\r" : "";
}
