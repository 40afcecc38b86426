// The Windows console driver's shared state: the console as found and as taken, the lock
// it is taken and given back under, the control events noted, and what one of the driver's
// files hands another.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <string_view>

#include "screen.h"
#include "terminal_rules.h"

// The console in virtual-terminal mode with the UTF-8 output code page: the renderer's
// ECMA-48 goes out as it does to a terminal; a console host that takes no virtual-terminal
// mode is drawn through its character-and-attribute cells instead. Keys come as the
// console's key events. The
// console's modes and code page are put back as found at the end of the run, on Ctrl-C
// and when the console is closed under the run.

struct ConsoleState {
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
};

extern ConsoleState console;

// Noted by the control handler, which runs on a thread of its own.
extern std::atomic<bool> breakNoted;
extern std::atomic<bool> closeNoted;
extern std::atomic<bool> anyNoted;
extern std::atomic<bool> breakTaken;
extern HANDLE wakeEvent;

// The console is taken and given back under this lock: the control handler's hand-back
// on its own thread and the main thread's at the end of the run may come at once, and
// whichever comes second waits for the first to finish, then finds nothing left to do.
extern SRWLOCK consoleLock;

struct ConsoleLockHeld {
    ConsoleLockHeld() { AcquireSRWLockExclusive(&consoleLock); }
    ~ConsoleLockHeld() { ReleaseSRWLockExclusive(&consoleLock); }
    ConsoleLockHeld(const ConsoleLockHeld&) = delete;
    ConsoleLockHeld& operator=(const ConsoleLockHeld&) = delete;
};

// The console's modes given back (tty_windows_console.cpp).
void giveConsoleBack();

// The control handler (tty_windows_control.cpp).
BOOL WINAPI onConsoleControl(DWORD event);

// Output (tty_windows_output.cpp).
void takeOutput();
// The error of the console call that failed, noted as output lost.
inline void noteLastError() {
    noteOutputError(static_cast<int>(GetLastError()));
}

// A console drawn through its cells (tty_windows_cells.cpp).
bool writeCells(const Screen& s);
void writeLines(std::string_view text, bool afterScreen);

// Input (tty_windows_input.cpp).
void takeInput();
