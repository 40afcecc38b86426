#include "screen.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

void scrollUp(Screen& s) {
    std::memmove(&s.cells[0], &s.cells[1], sizeof(s.cells[0]) * (screenRows - 1));
    std::fill_n(s.cells[screenRows - 1], screenColumns, Cell{' ', s.fg, s.bg, s.blink});
}

// Moves the cursor n columns on, n no more than the room left on its row. Past column 80
// it goes on at column 1 of the next row, scrolling as writeLine does on the last one.
void advance(Screen& s, int n) {
    s.column += n;
    if (s.column > screenColumns) {
        s.column = 1;
        if (s.row == screenRows)
            scrollUp(s);
        else
            ++s.row;
    }
}

// Stores count cells at the cursor in the current colours, holding the bytes of text or,
// when text is null, blanks; the cursor moves on as it does for each byte in turn.
void putCells(Screen& s, const char* text, int count) {
    while (count > 0) {
        const int room = screenColumns - s.column + 1;
        const int n = count < room ? count : room;
        Cell* at = &s.cells[s.row - 1][s.column - 1];
        if (text) {
            for (int i = 0; i < n; ++i)
                at[i] = Cell{static_cast<uint8_t>(text[i]), s.fg, s.bg, s.blink};
            text += n;
        } else {
            std::fill_n(at, n, Cell{' ', s.fg, s.bg, s.blink});
        }
        count -= n;
        advance(s, n);
    }
}

void putPadded(Screen& s, std::string_view text, int width) {
    const int length = static_cast<int>(text.size());
    if (length < width)
        putCells(s, nullptr, width - length);
    putCells(s, text.data(), length);
}

} // namespace

void setupScreen(Screen& s) {
    const Cell& under = cellAt(s, s.column, s.row);
    s.fg = under.fg;
    s.bg = under.bg;
    s.blink = false;
}

void clearScreen(Screen& s) {
    std::fill_n(&s.cells[0][0], screenRows * screenColumns, Cell{' ', s.fg, s.bg, s.blink});
    s.column = 1;
    s.row = 1;
}

void clearToEol(Screen& s) {
    std::fill_n(&s.cells[s.row - 1][s.column - 1], screenColumns - s.column + 1,
                Cell{' ', s.fg, s.bg, s.blink});
}

void moveCursor(Screen& s, int column, int row) {
    if (column < 1 || column > screenColumns || row < 1 || row > screenRows)
        return;
    s.column = column;
    s.row = row;
}

void setTextColour(Screen& s, int c) {
    if (c < 0)
        return;
    s.fg = static_cast<uint8_t>(c % 16);
    s.blink = c > 15;
}

void setBackground(Screen& s, int b) {
    if (b < 0)
        return;
    s.bg = static_cast<uint8_t>(b % 8);
}

void writeText(Screen& s, std::string_view text, int width) {
    putPadded(s, text, width);
}

void writeText(Screen& s, char ch, int width) {
    putPadded(s, std::string_view(&ch, 1), width);
}

void writeText(Screen& s, int32_t n, int width) {
    // The digits from the right; the magnitude in 32 unsigned bits, which the most
    // negative value fits too.
    char text[11];
    char* at = text + sizeof text;
    uint32_t v = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    do {
        *--at = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (n < 0)
        *--at = '-';
    putPadded(s, std::string_view(at, static_cast<size_t>(text + sizeof text - at)), width);
}

void writeLine(Screen& s) {
    s.column = 1;
    if (s.row == screenRows)
        scrollUp(s);
    else
        ++s.row;
}

std::string rowBytes(const Screen& s, int row) {
    std::string out;
    out.reserve(screenColumns);
    for (const Cell& c : s.cells[row - 1])
        out += static_cast<char>(c.ch);
    return out;
}
