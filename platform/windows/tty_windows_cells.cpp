// A console that takes no virtual-terminal mode, drawn through its character-and-attribute
// cells: the screen, the blanking after it, and the text form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console_cells.h"
#include "console_host.h"
#include "text_lines.h"
#include "tty_windows_state.h"

// The whole screen into the console's window, from its top left, and the cursor where the
// screen has it.
bool writeCells(const Screen& s) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console.output, &info)) {
        noteLastError();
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
        noteLastError();
        return false;
    }
    SetConsoleCursorPosition(console.output, COORD{static_cast<SHORT>(left + s.column - 1),
                                                   static_cast<SHORT>(top + s.row - 1)});
    return true;
}

namespace {

// Blanks what the screen drew from the window's top left (all of the window, and the
// screen's cells past its edges), in the console's own colours, and puts the cursor there:
// WriteConsoleW leaves a row's cells past what it writes as they were.
bool clearScreenCells() {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console.output, &info)) {
        noteLastError();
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
        noteLastError();
        return false;
    }
    return true;
}

} // namespace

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
                noteLastError();
                return;
            }
            CONSOLE_SCREEN_BUFFER_INFO after;
            const bool wrapped = !wide.empty() &&
                                 GetConsoleScreenBufferInfo(console.output, &after) &&
                                 after.dwCursorPosition.X == 0;
            if (!wrapped && !WriteConsoleW(console.output, L"\r\n", 2, &n, nullptr)) {
                noteLastError();
                return;
            }
        }
    }
}
