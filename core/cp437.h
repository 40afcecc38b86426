// Code page 437 glyphs as Unicode, for showing the screen's bytes on a UTF-8 terminal, and
// what stands in for them on a terminal that shows less.
#pragma once

#include <cstdint>
#include <string_view>

// The glyph of each byte, 0x01-0x1F and 0x7F included (smileys, arrows, the house).
extern const char16_t cp437ToUnicode[256];

// The glyph of a byte as UTF-8, at most 3 bytes.
std::string_view cp437Utf8(uint8_t byte);

// The nearest ASCII character to each byte's glyph, for a terminal that shows nothing
// beyond ASCII: lines as '-', '|' and '+', blocks and shades as '#', accented letters as
// their base letter, '?' where nothing is near. Never a control character.
extern const char cp437Ascii[257]; // 256 characters and the NUL of the literal

// The arms of a line-drawing glyph (bytes 0xB3 to 0xDA), double lines taken as single:
// a combination of these bits, or 0 for a glyph that is not a line.
enum LineArms : uint8_t { armUp = 1, armDown = 2, armLeft = 4, armRight = 8 };
uint8_t cp437LineArms(uint8_t byte);

// What stands in for a line glyph where the output lacks it: the single line of the same
// arms (╟ as ├, ╬ as ┼), one of the bytes of ┘ ┐ ┌ └ ┼ ─ ├ ┤ ┴ ┬ │; 0 for a glyph that is not
// a line. Where the output lacks that too, cp437Ascii has the stand-in.
uint8_t cp437SingleLine(uint8_t byte);
