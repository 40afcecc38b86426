// The statistics screen's centred row.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "creator.h"

namespace {

// Each case starts from a screen of 'x' in yellow, so what centreOnRow clears shows.
class CentreOnRow : public testing::Test {
  protected:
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
    const Case cases[] = {
        {"Current Statistics For The Invincible Vornakil Kaldo The Hunter", 9},
        {"ab", 40},
        {"abc", 39},
        {"a", 40},
        {std::string(80, 'w'), 1},
        {std::string(79, 'w'), 1},
    };
    for (const Case& c : cases) {
        SetUp();
        creator::centreOnRow(9, c.text);
        const int last = c.firstColumn + static_cast<int>(c.text.size()) - 1;
        const std::string row = rowBytes(screen(), 9);
        EXPECT_EQ(row.substr(0, c.firstColumn - 1), std::string(c.firstColumn - 1, ' ')) << c.text;
        EXPECT_EQ(row.substr(c.firstColumn - 1, c.text.size()), c.text);
        EXPECT_EQ(row.substr(last), std::string(80 - last, ' ')) << c.text;
        for (int column = 1; column <= 80; ++column)
            EXPECT_EQ(cellAt(screen(), column, 9).fg, 15) << column;
        EXPECT_EQ(rowBytes(screen(), 8), std::string(80, 'x'));
        EXPECT_EQ(rowBytes(screen(), 10), std::string(80, 'x'));
        if (last < 80) {
            EXPECT_EQ(screen().column, last + 1) << c.text;
            EXPECT_EQ(screen().row, 9);
        }
    }
}

TEST_F(CentreOnRow, EmptyTextWritesFortySpacesAndStopsAtColumn41) {
    creator::centreOnRow(12, "");
    EXPECT_EQ(rowBytes(screen(), 12), std::string(80, ' '));
    EXPECT_EQ(screen().column, 41);
    EXPECT_EQ(screen().row, 12);
}

// The field is narrower than such a text, so it runs on into the next row.
TEST_F(CentreOnRow, ALongerTextGetsNoLeadingSpaces) {
    const std::string text(85, 'w');
    creator::centreOnRow(9, text);
    EXPECT_EQ(rowBytes(screen(), 9), std::string(80, 'w'));
    EXPECT_EQ(rowBytes(screen(), 10).substr(0, 5), "wwwww");
    EXPECT_EQ(screen().column, 6);
    EXPECT_EQ(screen().row, 10);
}

} // namespace
