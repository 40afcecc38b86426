// The text form's lines: rows broken at blanks to a terminal's width, never inside a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_lines.h"

namespace {

std::vector<std::string> split(const std::string& lines) {
    std::vector<std::string> out;
    size_t at = 0;
    for (std::string_view line; nextLine(lines, at, line);)
        out.emplace_back(line);
    return out;
}

struct WrapCase {
    const char* what;
    std::string row;
    int width;
    std::vector<std::string> lines;
};

const WrapCase wrapCases[] = {
    {"a row that fits is one line", "    Location....... : 913", 25, {"    Location....... : 913"}},
    {"one column short: the number goes whole to a line under the value",
     "    Location....... : 913",
     24,
     {"    Location....... :", "      913"}},
    {"a long name breaks between its words, the rest under the value",
     "    Vornakil Name.. : Corsair Of The Regent Sea",
     46,
     {"    Vornakil Name.. : Corsair Of The Regent", "                      Sea"}},
    {"the record number wraps whole two columns in",
     "      Vornakil Record No. 32766 of 32766",
     39,
     {"      Vornakil Record No. 32766 of", "        32766"}},
    {"two items on a row part at the gap between them, the second at the row's indent",
     "       Fighters on Hand.... : 16,235         #1 Grudge...... : Player# 16",
     72,
     {"       Fighters on Hand.... : 16,235", "       #1 Grudge...... : Player# 16"}},
    {"a gap left of a third of the width is no place to part items",
     "  |  The Invincible Vornakil Creator * Remakes raider 1 of VORNAKIL.DAT     |",
     60,
     {"  |  The Invincible Vornakil Creator * Remakes raider 1 of", "    VORNAKIL.DAT     |"}},
    {"where the value column leaves too little room, two columns in from the indent",
     "    Vornakil Name.. : Corsair Of The Regent Sea",
     30,
     {"    Vornakil Name.. : Corsair", "      Of The Regent Sea"}},
    {"a word that does not fit at the indent starts in column 1",
     "    Name : ABCDEFGHIJKLMNOPQRSTUVWXY",
     26,
     {"    Name :", "ABCDEFGHIJKLMNOPQRSTUVWXY"}},
    {"a first word that does not fit behind the row's indent starts in column 1",
     std::string(20, ' ') + "+" + std::string(37, '=') + "+",
     40,
     {"+" + std::string(37, '=') + "+"}},
    {"only a word wider than the width is cut, from column 1, and goes on in column 1",
     "  " + std::string(30, '=') + "+",
     20,
     {std::string(20, '='), std::string(10, '=') + "+"}},
};

TEST(TextLines, RowsBreakAtBlanksAndNeverInsideAWord) {
    for (const WrapCase& c : wrapCases) {
        SCOPED_TRACE(c.what);
        std::string lines;
        wrapRow(c.row, c.width, lines);
        EXPECT_EQ(split(lines), c.lines);
    }
}

TEST(TextLines, ScreenRowsFromTheFirstAskedForWithBlankRowsBetween) {
    Screen s;
    clearScreen(s);
    writeText(s, "banner");
    moveCursor(s, 1, 3);
    writeText(s, "    Location....... : 913");
    moveCursor(s, 1, 5);
    writeText(s, "end");
    EXPECT_EQ(split(screenTextLines(s, 80)),
              (std::vector<std::string>{"banner", "", "    Location....... : 913", "", "end"}));
    EXPECT_EQ(split(screenTextLines(s, 24, 3)),
              (std::vector<std::string>{"    Location....... :", "      913", "", "end"}));
}

} // namespace
