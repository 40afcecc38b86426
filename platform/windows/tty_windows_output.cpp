// Output: the bytes written to the console or file, the console's output mode taken, and the
// hand-off to its cells where it takes no virtual-terminal mode; the write errors noted.
#include "tty.h"

#include <string>

#include "console_host.h"
#include "line_ends.h"
#include "presenter.h"
#include "tty_windows_state.h"
#include "windows_error.h"

void noteOutputError(DWORD error) {
    if (console.outputError == 0)
        console.outputError = static_cast<int>(error != 0 ? error : ERROR_WRITE_FAULT);
}

namespace {

LineEnds fileLineEnds; // of output that is not a console

} // namespace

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
