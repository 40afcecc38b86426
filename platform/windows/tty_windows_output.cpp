// Output: the console's output mode taken, with the hand-off to its cells where it takes no
// virtual-terminal mode, and the one call that writes standard output's bytes.
#include "console_host.h"
#include "presenter.h"
#include "terminal_primitives.h"
#include "tty_windows_state.h"
#include "windows_error.h"

// One WriteFile: a console's, a pipe's or a file's.
Moved terminalCall::write(const char* bytes, size_t size) {
    DWORD n = 0;
    if (!WriteFile(console.output, bytes, static_cast<DWORD>(size), &n, nullptr))
        return {0, static_cast<uint16_t>(GetLastError()), false};
    return {n, 0, false};
}

// No signal cuts a console's write short, and none waits for room: the last write goes as
// any other.
bool terminalCall::cutShort() {
    return false;
}

bool terminalCall::startWritesWithoutWaiting() {
    return false;
}

void terminalCall::endWritesWithoutWaiting() {}

bool terminalCall::waitForRoom(int) {
    return false;
}

std::string terminalCall::errorText(int error) {
    return windowsErrorText(static_cast<unsigned long>(error));
}

const uint16_t terminalCall::interruptedError = 0;
const uint16_t terminalCall::noRoomError = 0;
const uint16_t terminalCall::storedNothingError = ERROR_WRITE_FAULT;
const bool terminalCall::crLfToFiles = true;

// Virtual-terminal output with the wrap at the last column held back, as a terminal's;
// without the hold-back the bottom right cell is left alone. A console that takes no
// virtual-terminal mode (an old console host) gets the screen through its cells.
void takeOutput() {
    RenderTarget& target = presenter.target;
    target = ecma48Target();
    target.codeset = Codeset::utf8;
    presenter.terminal = console.outputIsConsole;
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
