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

} // namespace
