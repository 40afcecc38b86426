// What the terminal is sent for a screen byte, by the target's codeset. Pure.
#pragma once

#include <cstdint>

#include "render_target.h"

inline bool isBlank(uint8_t ch) {
    return ch == ' ' || ch == 0;
}

struct Glyph {
    char bytes[3];
    uint8_t length;
    bool alternate; // sent in the terminal's alternate character set
};

// Nothing from the screen goes out raw: a byte a terminal would take as a control never
// reaches it. With lineDrawing, lines are drawn with the target's alternate set where it
// has them (never in a UTF-8 or code page 437 codeset).
Glyph glyphFor(uint8_t ch, const RenderTarget& t, bool lineDrawing);
