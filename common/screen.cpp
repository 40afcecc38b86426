#include "screen.h"

#include <cstring>

namespace {

void scrollUp(Screen& s) {
    std::memmove(&s.cells[0], &s.cells[1], sizeof(s.cells[0]) * (screenRows - 1));
    for (Cell& c : s.cells[screenRows - 1])
        c = Cell{' ', s.fg, s.bg, s.blink};
}

void putByte(Screen& s, uint8_t ch) {
    s.cells[s.row - 1][s.column - 1] = Cell{ch, s.fg, s.bg, s.blink};
    if (++s.column > screenColumns) {
        s.column = 1;
        if (s.row == screenRows)
            scrollUp(s);
        else
            ++s.row;
    }
}

void putPadded(Screen& s, std::string_view text, int width) {
    for (int i = static_cast<int>(text.size()); i < width; ++i)
        putByte(s, ' ');
    for (char c : text)
        putByte(s, static_cast<uint8_t>(c));
}

} // namespace

void setupScreen(Screen& s) {
    const Cell& under = cellAt(s, s.column, s.row);
    s.fg = under.fg;
    s.bg = under.bg;
    s.blink = false;
}

void clearScreen(Screen& s) {
    for (auto& row : s.cells)
        for (Cell& c : row)
            c = Cell{' ', s.fg, s.bg, s.blink};
    s.column = 1;
    s.row = 1;
}

void clearToEol(Screen& s) {
    for (int col = s.column; col <= screenColumns; ++col)
        s.cells[s.row - 1][col - 1] = Cell{' ', s.fg, s.bg, s.blink};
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
    char digits[12];
    int len = 0;
    // Work on the magnitude in 64 bits so the most negative value needs no special case.
    int64_t v = n;
    bool negative = v < 0;
    if (negative)
        v = -v;
    do {
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        digits[len++] = '-';
    char text[12];
    for (int i = 0; i < len; ++i)
        text[i] = digits[len - 1 - i];
    putPadded(s, std::string_view(text, static_cast<size_t>(len)), width);
}

void writeLine(Screen& s) {
    s.column = 1;
    if (s.row == screenRows)
        scrollUp(s);
    else
        ++s.row;
}

std::string rowBytes(const Screen& s, int row) {
    std::string out(screenColumns, ' ');
    for (int col = 0; col < screenColumns; ++col)
        out[col] = static_cast<char>(s.cells[row - 1][col].ch);
    return out;
}
