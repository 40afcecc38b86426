// The 80x25 text screen as the programs see it: cells of code page 437 bytes with
// their colours, a cursor and the current colours. Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int screenColumns = 80;
constexpr int screenRows = 25;

struct Cell {
    uint8_t ch = ' ';
    uint8_t fg = 7; // 0-15
    uint8_t bg = 0; // 0-7
    bool blink = false;
    bool operator==(const Cell&) const = default;
};

struct Screen {
    Cell cells[screenRows][screenColumns];
    int column = 1; // cursor, 1-based
    int row = 1;
    uint8_t fg = 7; // current colours
    uint8_t bg = 0;
    bool blink = false;
};

// The current colours become those of the cell under the cursor, blinking off.
void setupScreen(Screen& s);
void clearScreen(Screen& s);
void clearToEol(Screen& s);
void moveCursor(Screen& s, int column, int row);
void setTextColour(Screen& s, int c);
void setBackground(Screen& s, int b);
void writeText(Screen& s, std::string_view text, int width = 0);
void writeText(Screen& s, char ch, int width = 0);
void writeText(Screen& s, int32_t n, int width = 0);
void writeLine(Screen& s);

inline const Cell& cellAt(const Screen& s, int column, int row) {
    return s.cells[row - 1][column - 1];
}
// The row's bytes from column 1 to 80, trailing blanks kept.
std::string rowBytes(const Screen& s, int row);
