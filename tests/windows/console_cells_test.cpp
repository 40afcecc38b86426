#include "console_cells.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

namespace {

struct CellCase {
    const char* what;
    Cell cell;
    char16_t character;
    uint16_t attributes;
};

TEST(ConsoleCells, ColoursAreTheConsolesOwnAndGlyphsCodePage437s) {
    const CellCase cases[] = {
        {"yellow on blue", {'A', 14, 1, false}, u'A', 0x1E},
        {"light grey on black",
         {' ', 7, 0, false},
         u' ',
         FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE},
        {"white on light grey", {'x', 15, 7, false}, u'x', 0x7F},
        {"light cyan",
         {'c', 11, 0, false},
         u'c',
         FOREGROUND_GREEN | FOREGROUND_BLUE | FOREGROUND_INTENSITY},
        {"red background", {'r', 0, 4, false}, u'r', BACKGROUND_RED},
        {"blinking red shows steady", {'!', 4, 0, true}, u'!', FOREGROUND_RED},
        {"a double corner", {0xC9, 7, 0, false}, u'\u2554', 0x07},
        {"a shade", {0xB1, 7, 0, false}, u'\u2592', 0x07},
        {"a control byte as its glyph", {0x01, 7, 0, false}, u'\u263A', 0x07},
        {"an accented letter", {0x82, 7, 0, false}, u'\u00E9', 0x07},
    };
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s;
        s.cells[0][0] = c.cell;
        ConsoleCell out[screenRows * screenColumns];
        screenCells(s, out);
        EXPECT_EQ(out[0].character, c.character);
        EXPECT_EQ(out[0].attributes, c.attributes);
    }
}

TEST(ConsoleCells, RowsFollowOneAnotherFromTheTopLeft) {
    Screen s;
    s.cells[0][79] = Cell{'E', 7, 0, false};
    s.cells[1][0] = Cell{'S', 7, 0, false};
    s.cells[24][79] = Cell{'Z', 12, 1, false};
    ConsoleCell out[screenRows * screenColumns];
    screenCells(s, out);
    EXPECT_EQ(out[79].character, u'E');
    EXPECT_EQ(out[80].character, u'S');
    EXPECT_EQ(out[1999].character, u'Z');
    EXPECT_EQ(out[1999].attributes, 0x1C);
}

// Code page 850, as a raster font on it draws: what it has stays, the line glyphs it lacks
// become single lines with the same arms, the rest the nearest ASCII character.
TEST(ConsoleCells, RasterFontOnCodePage850GetsTheGlyphsItHas) {
    char16_t cp850[256]{};
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        wchar_t u = 0;
        ASSERT_EQ(MultiByteToWideChar(850, MB_ERR_INVALID_CHARS, &byte, 1, &u, 1), 1);
        cp850[b] = static_cast<char16_t>(u);
    }
    const struct {
        uint8_t byte;
        char16_t shown;
    } cases[] = {
        {0xC7, u'\u251C'}, // ╟ as ├
        {0xB6, u'\u2524'}, // ╢ as ┤
        {0xD1, u'\u252C'}, // ╤ as ┬
        {0xD5, u'\u250C'}, // ╒ as ┌
        {0xC9, u'\u2554'}, // ╔ kept
        {0xBA, u'\u2551'}, // ║ kept
        {0xCD, u'\u2550'}, // ═ kept
        {0xC4, u'\u2500'}, // ─ kept
        {0xB0, u'\u2591'}, // ░ kept
        {0x82, u'\u00E9'}, // é kept
        {0x9B, u'\u00A2'}, // ¢ kept, at another byte of code page 850
        {0xE0, u'a'},      // α: none, the nearest ASCII
        {0x9E, u'P'},      // ₧: none
        {0x01, u'\u263A'}, // a control byte's glyph, every raster font's own
        {'A', u'A'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        Screen s;
        s.cells[3][5] = {c.byte, 14, 1, false};
        ConsoleCell out[screenRows * screenColumns];
        screenCellsInCodePage(s, cp850, out);
        EXPECT_EQ(out[3 * screenColumns + 5].character, c.shown);
        EXPECT_EQ(out[3 * screenColumns + 5].attributes, 0x1E);
    }
}

} // namespace
