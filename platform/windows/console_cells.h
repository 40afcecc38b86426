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
