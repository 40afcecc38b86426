#include "console_cells.h"

#include "cp437.h"

uint16_t consoleAttributes(const Cell& c) {
    return static_cast<uint16_t>((c.fg & 0x0F) | (c.bg & 0x07) << 4);
}

void screenCells(const Screen& s, ConsoleCell (&out)[screenRows * screenColumns]) {
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            const Cell& c = s.cells[row][column];
            out[row * screenColumns + column] = {cp437ToUnicode[c.ch], consoleAttributes(c)};
        }
    }
}
