// A Linux virtual console's screen as /dev/vcsaN gives it: a header of rows, columns and
// the cursor, then for every cell its font glyph and its attribute (foreground in the low
// four bits, background in the next three, blink in the top bit, the PC palette's numbers).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expected_screens.h"

struct ConsoleCell {
    uint8_t glyph = 0; // the font's glyph: the code page 437 byte in the VGA card's own font
    uint8_t attribute = 0;
};

struct ConsoleScreen {
    int rows = 0, columns = 0;
    int cursorColumn = 0, cursorRow = 0; // 1-based
    std::vector<ConsoleCell> cells;      // row by row
    const ConsoleCell& cell(int column, int row) const {
        return cells[static_cast<size_t>((row - 1) * columns + column - 1)];
    }
};

std::optional<ConsoleScreen> parseVcsa(const std::string& bytes);
// A row's glyphs as UTF-8 by code page 437, trailing blanks dropped.
std::string consoleRowText(const ConsoleScreen& s, int row);

// Every cell against the expected screen: its glyph (in a UTF-8 locale the exact code page
// 437 glyph, in any other the one an ASCII terminal with line drawing shows), and where a
// span colours it, its background, blink and, unless it is a blank, its foreground. The
// cells compared are added to *compared.
testing::AssertionResult consoleShows(const ConsoleScreen& s, const ExpectedScreen& want, bool utf8,
                                      long* compared);
