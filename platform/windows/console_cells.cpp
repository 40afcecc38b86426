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

namespace {

bool inCodePage(char16_t u, const char16_t (&codePage)[256]) {
    for (int b = 0x80; b < 0x100; ++b)
        if (codePage[b] == u)
            return true;
    return false;
}

char16_t glyphInCodePage(uint8_t ch, const char16_t (&codePage)[256]) {
    const char16_t u = cp437ToUnicode[ch];
    if (ch < 0x80 || inCodePage(u, codePage))
        return u;
    if (const uint8_t single = cp437SingleLine(ch)) {
        if (inCodePage(cp437ToUnicode[single], codePage))
            return cp437ToUnicode[single];
    }
    return static_cast<char16_t>(cp437Ascii[ch]);
}

} // namespace

void screenCellsInCodePage(const Screen& s, const char16_t (&codePage)[256],
                           ConsoleCell (&out)[screenRows * screenColumns]) {
    screenCells(s, out);
    for (int row = 0; row < screenRows; ++row)
        for (int column = 0; column < screenColumns; ++column)
            out[row * screenColumns + column].character =
                glyphInCodePage(s.cells[row][column].ch, codePage);
}
