// The screen as a console's character-and-attribute cells, for a console host that takes
// no virtual-terminal mode. The PC's 16 colours are the console's own, one to one.
#pragma once

#include <cstdint>

#include "screen.h"

struct ConsoleCell {
    char16_t character;
    uint16_t attributes;
};

// The foreground in the low four bits and the background in the next three, as the
// console's FOREGROUND_* and BACKGROUND_* flags have them. A console cell cannot blink:
// a blinking cell shows steady.
uint16_t consoleAttributes(const Cell& c);

// Every cell of the screen, row by row from the top left: the code page 437 glyph of its
// byte, control bytes included, and its colours.
void screenCells(const Screen& s, ConsoleCell (&out)[screenRows * screenColumns]);

// The same for a console whose font draws the glyphs of its output code page alone (a
// raster font), where codePage holds the character of each of that code page's bytes (0
// for a byte that is none): a glyph above 0x7F the code page lacks is drawn as a line
// glyph with the same arms in single lines where it has that (code page 850 has no ╟),
// otherwise as the nearest ASCII character, as on a terminal of an 8-bit locale. The bytes
// below 0x80, their glyphs for control bytes included, are every such font's own.
void screenCellsInCodePage(const Screen& s, const char16_t (&codePage)[256],
                           ConsoleCell (&out)[screenRows * screenColumns]);
