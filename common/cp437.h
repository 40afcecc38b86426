// Code page 437 glyphs as Unicode, for showing the screen's bytes on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string_view>

// The glyph of each byte, 0x01-0x1F and 0x7F included (smileys, arrows, the house).
extern const char16_t cp437ToUnicode[256];

// The glyph of a byte as UTF-8, at most 3 bytes.
std::string_view cp437Utf8(uint8_t byte);
