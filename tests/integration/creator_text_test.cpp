// The statistics screen's text operations and number texts.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "creator.h"

namespace {

TEST(CreatorText, TrimSpacesRemovesOnlySpacesAtBothEnds) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    // A tab is not a space: "\t12 " loses only its last character. Spaces inside the text stay,
    // and a text of nothing but spaces becomes empty.
    const Case cases[] = {
        {"", ""},         {"   ", ""},       {"  7500", "7500"}, {"7500  ", "7500"},
        {" 1 2 ", "1 2"}, {"\t12 ", "\t12"}, {" 12\t", "12\t"},  {"x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creator::trimSpaces(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(CreatorText, ValueOfTextReadsTheWholeTrimmedTextOrGivesZero) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // A number outside the 32-bit range gives 0 and is not clamped: -2147483648 is still read,
    // 2147483648 is not. Leading zeros do not mean octal. A comma makes the text unreadable, so a
    // number has to be read before withThousandsComma is applied to it.
    const Case cases[] = {
        {" 7500", 7500},
        {"  1590  ", 1590},
        {"-42", -42},
        {"+17", 17},
        {"0999", 999},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999999999999", 0},
        {"", 0},
        {"    ", 0},
        {"-", 0},
        {"12a", 0},
        {"1 2", 0},
        {"1,000", 0},
        {"\t12", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creator::valueOfText(c.text), c.value) << '"' << c.text << '"';
}

// A trailing space counts as one of the last three characters.
TEST(CreatorText, WithThousandsCommaGoesBeforeTheLastThreeCharacters) {
    struct Case {
        const char* text;
        const char* shown;
    };
    // The comma appears only where the text reads as a number of 1000 or more; negative, malformed
    // and empty texts come back as they were. Places are counted from the end of the text, not
    // from the last digit: in " 32767 " the last three characters are "67 ", which gives " 327,67
    // ".
    const Case cases[] = {
        {" 7500", " 7,500"},     {"16235", "16,235"}, {"  1000", "  1,000"}, {"   999", "   999"},
        {"1000", "1,000"},       {"-5000", "-5000"},  {"12a4", "12a4"},      {"", ""},
        {" 32767 ", " 327,67 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(creator::withThousandsComma(c.text), c.shown) << '"' << c.text << '"';
}

// The number texts as the statistics screen builds them.
TEST(CreatorText, NumberTextsOfFightersShieldsAndCorbomite) {
    struct Case {
        int32_t value;
        int width;
        bool comma;
        const char* shown;
    };
    // The width is a minimum, counted before the comma. 7500 in width 5 is " 7500" and grows to
    // the six characters " 7,500"; 123456 does not fit in 5 and is given in full.
    const Case cases[] = {
        {7500, 5, true, " 7,500"},    {16235, 5, true, "16,235"},  {23734, 5, true, "23,734"},
        {400, 6, true, "   400"},     {999, 6, true, "   999"},    {1000, 6, true, "  1,000"},
        {1590, 6, true, "  1,590"},   {32767, 6, true, " 32,767"}, {349, 6, false, "   349"},
        {1590, 6, false, "  1590"},   {50, 6, false, "    50"},    {-1, 5, true, "   -1"},
        {123456, 5, false, "123456"},
    };
    for (const Case& c : cases) {
        // Padding comes first and the comma second, so a text that gets a comma ends up one
        // character longer than its width.
        std::string text = creator::paddedNumber(c.value, c.width);
        if (c.comma)
            text = creator::withThousandsComma(text);
        EXPECT_EQ(text, c.shown) << c.value;
    }
}

// Each case starts from a screen of 'x' in yellow, so what centreOnRow clears shows.
class CentreOnRow : public testing::Test {
  protected:
    // The filling is written in yellow on blue and the colours then change to 15 on 0, so a cell
    // written or cleared afterwards differs in colour too. The last cell is skipped because
    // writing it would scroll the screen.
    void SetUp() override {
        setTextColour(14);
        setBackground(1);
        for (int row = 1; row <= 25; ++row) {
            moveCursor(1, row);
            for (int column = 1; column <= 80 && !(row == 25 && column == 80); ++column)
                writeText('x');
        }
        setTextColour(15);
        setBackground(0);
    }
    const Screen& screen() const { return consoleScreen(); }
};

TEST_F(CentreOnRow, CentresTheTextAndClearsTheRestOfTheRow) {
    struct Case {
        std::string text;
        int firstColumn;
    };
    // The text starts in column (80 - length) / 2 + 1, rounded down, so an odd blank falls on the
    // right: for "abc" 77 / 2 is 38, which gives column 39 with 38 blanks before and 39 after.
    const Case cases[] = {
        {"Current Statistics For The Invincible Vornakil Kaldo The Hunter", 9},
        {"ab", 40},
        {"abc", 39},
        {"a", 40},
        {std::string(80, 'w'), 1},
        {std::string(79, 'w'), 1},
    };
    for (const Case& c : cases) {
        // Called again by hand because the case before has left its text in row 9.
        SetUp();
        creator::centreOnRow(9, c.text);
        const int last = c.firstColumn + static_cast<int>(c.text.size()) - 1;
        const std::string row = rowBytes(screen(), 9);
        EXPECT_EQ(row.substr(0, c.firstColumn - 1), std::string(c.firstColumn - 1, ' ')) << c.text;
        EXPECT_EQ(row.substr(c.firstColumn - 1, c.text.size()), c.text);
        // With 80 characters last is 80, and substr at the very end of the row is valid and empty.
        EXPECT_EQ(row.substr(last), std::string(80 - last, ' ')) << c.text;
        // The cleared cells must have the current colour as well, not just those of the text.
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(cellAt(screen(), column, 9).fg, 15) << column;
        EXPECT_EQ(rowBytes(screen(), 8), std::string(80, 'x'));
        EXPECT_EQ(rowBytes(screen(), 10), std::string(80, 'x'));
        // A text that ends in column 80 has no next column in the row, so the cursor is checked
        // only for shorter ones.
        if (last < 80) {
            EXPECT_EQ(screen().column, last + 1) << c.text;
            EXPECT_EQ(screen().row, 9);
        }
    }
}

// The general rule still holds: (80 - 0) / 2 is 40 leading spaces. Clearing from column 41 on
// blanks the other half without moving the cursor.
TEST_F(CentreOnRow, EmptyTextWritesFortySpacesAndStopsAtColumn41) {
    creator::centreOnRow(12, "");
    EXPECT_EQ(rowBytes(screen(), 12), std::string(80, ' '));
    EXPECT_EQ(screen().column, 41);
    EXPECT_EQ(screen().row, 12);
}

// The field is narrower than such a text, so it runs on into the next row.
TEST_F(CentreOnRow, ALongerTextGetsNoLeadingSpaces) {
    // Five of the 85 characters pass the row's end, so the cursor stops in column 6 of the next
    // row.
    const std::string text(85, 'w');
    creator::centreOnRow(9, text);
    EXPECT_EQ(rowBytes(screen(), 9), std::string(80, 'w'));
    EXPECT_EQ(rowBytes(screen(), 10).substr(0, 5), "wwwww");
    EXPECT_EQ(screen().column, 6);
    EXPECT_EQ(screen().row, 10);
}

} // namespace
