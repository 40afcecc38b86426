#include <gtest/gtest.h>

#include "screen.h"

namespace {

Screen freshScreen() {
    Screen s;
    setupScreen(s);
    clearScreen(s);
    return s;
}

TEST(Screen, NewScreenIsLightGreyOnBlackWithCursorHome) {
    Screen s = freshScreen();
    EXPECT_EQ(s.column, 1);
    EXPECT_EQ(s.row, 1);
    EXPECT_EQ(cellAt(s, 80, 25), (Cell{' ', 7, 0, false}));
}

TEST(Screen, SetupTakesColoursFromCellUnderCursorWithoutBlink) {
    Screen s;
    s.cells[4][9] = Cell{'x', 14, 3, true};
    s.column = 10;
    s.row = 5;
    setupScreen(s);
    EXPECT_EQ(s.fg, 14);
    EXPECT_EQ(s.bg, 3);
    EXPECT_FALSE(s.blink);
}

TEST(Screen, ColoursAboveFifteenBlinkAndBackgroundsWrap) {
    struct Case {
        int c, b;
        uint8_t fg, bg;
        bool blink;
    };
    const Case cases[] = {{0, 0, 0, 0, false}, {15, 7, 15, 7, false}, {132, 1, 4, 1, true},
                          {16, 8, 0, 0, true}, {31, 9, 15, 1, true},  {255, 15, 15, 7, true},
                          {7, 0, 7, 0, false}};
    for (const Case& k : cases) {
        Screen s = freshScreen();
        setTextColour(s, 132);
        setTextColour(s, k.c);
        setBackground(s, k.b);
        EXPECT_EQ(s.fg, k.fg) << k.c;
        EXPECT_EQ(s.bg, k.bg) << k.b;
        EXPECT_EQ(s.blink, k.blink) << k.c;
    }
}

TEST(Screen, MoveCursorIgnoresPositionsOffScreen) {
    Screen s = freshScreen();
    moveCursor(s, 45, 22);
    const int bad[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, 5}};
    for (auto& p : bad) {
        moveCursor(s, p[0], p[1]);
        EXPECT_EQ(s.column, 45);
        EXPECT_EQ(s.row, 22);
    }
    moveCursor(s, 80, 25);
    EXPECT_EQ(s.column, 80);
    EXPECT_EQ(s.row, 25);
}

TEST(Screen, WriteTextRightAlignsNumbersAndTexts) {
    struct Case {
        int32_t n;
        int width;
        const char* shown;
    };
    const Case cases[] = {{0, 0, "0"},
                          {-15, 0, "-15"},
                          {7500, 6, "  7500"},
                          {123456, 3, "123456"},
                          {INT32_MIN, 0, "-2147483648"},
                          {INT32_MAX, 12, "  2147483647"}};
    for (const Case& k : cases) {
        Screen s = freshScreen();
        writeText(s, k.n, k.width);
        std::string shown(k.shown);
        EXPECT_EQ(rowBytes(s, 1).substr(0, shown.size()), shown) << k.n;
        EXPECT_EQ(s.column, static_cast<int>(shown.size()) + 1);
    }
    Screen s = freshScreen();
    writeText(s, "abc", 5);
    writeText(s, 'Q');
    EXPECT_EQ(rowBytes(s, 1).substr(0, 7), "  abcQ ");
}

TEST(Screen, TextTakesCurrentColoursAndClearToEolKeepsCursor) {
    Screen s = freshScreen();
    setTextColour(s, 132);
    setBackground(s, 7);
    moveCursor(s, 78, 3);
    writeText(s, "ab");
    EXPECT_EQ(cellAt(s, 79, 3), (Cell{'b', 4, 7, true}));
    setTextColour(s, 11);
    setBackground(s, 0);
    moveCursor(s, 79, 3);
    clearToEol(s);
    EXPECT_EQ(cellAt(s, 79, 3), (Cell{' ', 11, 0, false}));
    EXPECT_EQ(cellAt(s, 80, 3), (Cell{' ', 11, 0, false}));
    EXPECT_EQ(cellAt(s, 78, 3).ch, 'a');
    EXPECT_EQ(s.column, 79);
}

TEST(Screen, WritingPastColumn80WrapsToNextRow) {
    Screen s = freshScreen();
    moveCursor(s, 79, 4);
    writeText(s, "wxyz");
    EXPECT_EQ(cellAt(s, 80, 4).ch, 'x');
    EXPECT_EQ(cellAt(s, 1, 5).ch, 'y');
    EXPECT_EQ(s.column, 3);
    EXPECT_EQ(s.row, 5);
}

TEST(Screen, WriteLineOnLastRowScrollsWithBlankRowInCurrentColours) {
    Screen s = freshScreen();
    writeText(s, "top");
    moveCursor(s, 1, 25);
    writeText(s, "bottom");
    setBackground(s, 1);
    writeLine(s);
    EXPECT_EQ(rowBytes(s, 24).substr(0, 6), "bottom");
    EXPECT_EQ(rowBytes(s, 1).substr(0, 3), "   ");
    EXPECT_EQ(cellAt(s, 40, 25), (Cell{' ', 7, 1, false}));
    EXPECT_EQ(s.column, 1);
    EXPECT_EQ(s.row, 25);

    // writeLine elsewhere only moves the cursor and paints nothing.
    Screen t = freshScreen();
    moveCursor(t, 30, 3);
    setBackground(t, 4);
    writeLine(t);
    EXPECT_EQ(t.row, 4);
    EXPECT_EQ(t.column, 1);
    EXPECT_EQ(cellAt(t, 40, 3).bg, 0);
}

TEST(Screen, WrappingPastTheLastCellScrolls) {
    Screen s = freshScreen();
    moveCursor(s, 80, 25);
    writeText(s, "AB");
    EXPECT_EQ(cellAt(s, 80, 24).ch, 'A');
    EXPECT_EQ(cellAt(s, 1, 25).ch, 'B');
    EXPECT_EQ(s.row, 25);
    EXPECT_EQ(s.column, 2);
}

TEST(Screen, ClearScreenUsesCurrentColoursAndHomesCursor) {
    Screen s = freshScreen();
    writeText(s, "junk");
    setTextColour(s, 15);
    setBackground(s, 1);
    moveCursor(s, 10, 10);
    clearScreen(s);
    EXPECT_EQ(s.column, 1);
    EXPECT_EQ(s.row, 1);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(cellAt(s, c, r), (Cell{' ', 15, 1, false}));
}

} // namespace
