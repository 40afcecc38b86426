// The creator's screen regions drawn on the console's screen model: the banner, the footer
// box, the statistics screen and the write-back.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "console.h"
#include "creator.h"
#include "data_file.h"
#include "file_primitives.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Gives the live screen model, not a copy, so a check made after a drawing call sees what that
// call wrote, including the cursor and the current colours.
const Screen& screen() {
    return consoleScreen();
}

// The count must not be negative: the cast to size_t would turn it into a huge length and the
// string constructor would throw. Zero gives an empty string.
std::string repeated(int count, char c) {
    return std::string(static_cast<size_t>(count), c);
}

// Columns first to last of a row.
std::string span(int row, int first, int last) {
    // Columns count from 1 and both ends are included, while substr counts from 0: columns 21 to
    // 59 become substr(20, 39).
    return rowBytes(screen(), row).substr(first - 1, last - first + 1);
}

// Compares colours only, never characters, and stops at the first cell that differs so that the
// failure names it. A blinking cell fails unless blink is passed as true. The row comes first
// here, but cellAt takes the column first.
testing::AssertionResult coloured(int row, int first, int last, int fg, int bg,
                                  bool blink = false) {
    for (int column = first; column <= last; ++column) {
        const Cell& c = cellAt(screen(), column, row);
        if (c.fg != fg || c.bg != bg || c.blink != blink)
            return testing::AssertionFailure()
                   << "row " << row << " column " << column << " is " << int{c.fg} << " on "
                   << int{c.bg} << (c.blink ? " blinking" : "") << ", not " << fg << " on " << bg
                   << (blink ? " blinking" : "");
    }
    return testing::AssertionSuccess();
}

// Fills the screen with 'x' in yellow on blue, so every cell a region writes or clears
// shows, and every cell it leaves alone too. The last cell stays blank: writing it would
// scroll the screen.
void fillScreen() {
    // The colours go first because clearing and writing both use the current ones. They are still
    // yellow on blue on return, so a test that needs other colours sets them afterwards.
    setTextColour(14);
    setBackground(1);
    clearScreen();
    for (int row = 1; row <= 25; ++row) {
        moveCursor(1, row);
        for (int column = 1; column <= 80 && !(row == 25 && column == 80); ++column)
            writeText('x');
    }
}

// A row fillScreen left as it was.
testing::AssertionResult untouched(int row) {
    // fillScreen leaves column 80 of row 25 blank, so that one cell is kept out of the comparison.
    const int last = row == 25 ? 79 : 80;
    if (span(row, 1, last) != repeated(last, 'x'))
        return testing::AssertionFailure() << "row " << row << " reads " << rowBytes(screen(), row);
    // The text alone would miss a cell that was written again as 'x' in another colour.
    return coloured(row, 1, last, 14, 1);
}

class CreatorScreen : public testing::Test {
  protected:
    void SetUp() override { creator::setCredits(); }
};

// At 37 characters each credit fills its box's row exactly.
TEST_F(CreatorScreen, CreditTexts) {
    EXPECT_EQ(creator::creditText, "Remakes raider 1 of VORNAKIL.DAT     ");
    EXPECT_EQ(creator::bannerCredit, "   Forged for the keeper of sectors  ");
}

TEST_F(CreatorScreen, BannerRowsPartsAndColours) {
    fillScreen();
    setTextColour(7);
    setBackground(0);
    clearScreen();
    creator::drawBanner();

    EXPECT_EQ(span(1, 21, 59), "\xC9" + repeated(37, '\xCD') + "\xBB");
    EXPECT_EQ(span(2, 21, 59), "\xBA   The Invincible Vornakil Creator   \xBA");
    EXPECT_EQ(span(3, 21, 59), "\xC7" + repeated(37, '\xC4') + "\xB6");
    EXPECT_EQ(span(4, 21, 59),
              "\xBA" + repeated(14, ' ') + " Wibbix! " + repeated(14, ' ') + "\xBA");
    EXPECT_EQ(span(5, 21, 59), span(3, 21, 59));
    EXPECT_EQ(span(6, 21, 59), "\xBA   Forged for the keeper of sectors  \xBA");
    EXPECT_EQ(span(7, 21, 59), "\xC8" + repeated(37, '\xCD') + "\xBC");
    for (int row = 1; row <= 7; ++row) {
        EXPECT_EQ(span(row, 1, 20), repeated(20, ' ')) << row;
        EXPECT_EQ(span(row, 60, 80), repeated(21, ' ')) << row;
        EXPECT_TRUE(coloured(row, 1, 20, 7, 0));
        EXPECT_TRUE(coloured(row, 60, 80, 7, 0));
    }
    for (int row : {1, 3, 5, 7})
        EXPECT_TRUE(coloured(row, 21, 59, 4, 0));
    for (int row : {2, 6}) {
        EXPECT_TRUE(coloured(row, 21, 21, 4, 0));
        EXPECT_TRUE(coloured(row, 22, 58, 1, 7));
        EXPECT_TRUE(coloured(row, 59, 59, 4, 0));
    }
    EXPECT_TRUE(coloured(4, 21, 35, 4, 0));
    EXPECT_TRUE(coloured(4, 36, 44, 4, 0, true));
    EXPECT_TRUE(coloured(4, 45, 59, 4, 0));
    for (int row = 8; row <= 25; ++row)
        EXPECT_EQ(rowBytes(screen(), row), repeated(80, ' ')) << row;

    EXPECT_EQ(screen().column, 60);
    EXPECT_EQ(screen().row, 7);
    EXPECT_EQ(screen().fg, 15);
    EXPECT_EQ(screen().bg, 0);
    EXPECT_FALSE(screen().blink);
}

// The box's middle row, ├ title credit ┤, from the given column.
void expectFooterBox(int column, int topRow) {
    const int right = column + 74;
    EXPECT_EQ(span(topRow, column, right), "\xDA" + repeated(73, '\xC4') + "\xBF");
    EXPECT_EQ(span(topRow + 1, column, right),
              "\xC3  The Invincible Vornakil Creator * Remakes raider 1 of VORNAKIL.DAT     \xB4");
    EXPECT_EQ(span(topRow + 2, column, right), "\xC0" + repeated(73, '\xC4') + "\xD9");
    EXPECT_TRUE(coloured(topRow, column, right, 9, 0));
    EXPECT_TRUE(coloured(topRow + 1, column, column, 9, 0));
    EXPECT_TRUE(coloured(topRow + 1, column + 1, right - 1, 4, 7));
    EXPECT_TRUE(coloured(topRow + 1, right, right, 9, 0));
    EXPECT_TRUE(coloured(topRow + 2, column, right, 9, 0));
    EXPECT_EQ(rowBytes(screen(), topRow + 3), repeated(80, ' '));
    EXPECT_TRUE(coloured(topRow + 3, 1, 80, 11, 0));
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, topRow + 3);
    EXPECT_EQ(screen().fg, 11);
    EXPECT_EQ(screen().bg, 0);
}

TEST_F(CreatorScreen, NotFoundFooterBoxLeavesItsTopRowUncleared) {
    fillScreen();
    creator::drawFooterBox(2, 12, false);
    expectFooterBox(2, 12);
    // The box covers columns 2 to 76, so column 1 and columns 77 to 80 must still hold the filling
    // in each of its three rows.
    for (int row = 12; row <= 14; ++row) {
        EXPECT_EQ(span(row, 1, 1), "x") << row;
        EXPECT_EQ(span(row, 77, 80), "xxxx") << row;
    }
    // Row 15 is the cleared row below the box, so 11 and 16 are the nearest rows that must be
    // intact.
    EXPECT_TRUE(untouched(11));
    EXPECT_TRUE(untouched(16));
}

TEST_F(CreatorScreen, StatisticsFooterBoxClearsItsTopRowFromColumnOne) {
    fillScreen();
    creator::drawFooterBox(3, 19, true);
    expectFooterBox(3, 19);
    EXPECT_EQ(span(19, 1, 2), "  ");
    EXPECT_EQ(span(19, 78, 80), "   ");
    // The cells cleared beside the top border take the border's colours, so the whole row is 9 on
    // 0.
    EXPECT_TRUE(coloured(19, 1, 80, 9, 0));
    // Only the top row is cleared. The other two keep the filling on both sides of columns 3 to
    // 77.
    for (int row = 20; row <= 21; ++row) {
        EXPECT_EQ(span(row, 1, 2), "xx") << row;
        EXPECT_EQ(span(row, 78, 80), "xxx") << row;
    }
    EXPECT_TRUE(untouched(18));
    EXPECT_TRUE(untouched(23));
}

// A row item at its column, the part of the row before it untouched and the rest cleared.
std::string leftItem(int column, const std::string& item, int rightColumn = 0,
                     const std::string& rightItem = "") {
    std::string row = repeated(column - 1, 'x') + item;
    if (rightColumn > 0) {
        // Blanks fill the gap up to the right item. In the ship row 4 untouched cells and a
        // 34-character item make 38, so 4 blanks lead to column 43. The left part has to end
        // before rightColumn, or the count would go negative.
        row += repeated(rightColumn - 1 - static_cast<int>(row.size()), ' ');
        row += rightItem;
    }
    return row + repeated(80 - static_cast<int>(row.size()), ' ');
}

TEST_F(CreatorScreen, StatisticsRowsTextsAndColours) {
    const std::string name = "Kaldo The Hunter", ship = "The Taurean Nite Mare";
    struct Case {
        Raider raider;
        const char* attitudeWord;
        const char* fighters;
        const char* shields;
        const char* corbomite;
        const char* grudges[3];
    };
    // A positive grudge is shown as a player number. A negative one is a corporation, its number
    // being the magnitude less 10: -20 gives 10 and -11 gives 1. Fighters and shields get a
    // thousands comma, corbomite does not, so 1590 appears as both "  1,590" and "  1590".
    const Case cases[] = {
        {{name, ship, 500, 7500, 1590, 1590, 500, 24, -20, 2, Defend},
         "Defensive!",
         " 7,500",
         "  1,590",
         "  1590",
         {"Player# 24", "  Corp# 10", "Player# 2"}},
        {{name, ship, 999, 16235, 400, 349, 11, 7, 7, 7, Bloodhunt},
         "A Bloodhunt!",
         "16,235",
         "   400",
         "   349",
         {"Player# 7", "Player# 7", "Player# 7"}},
        {{name, ship, 11, 32767, 32767, 32767, 999, 2, -11, 24, Scout},
         "To Scout!",
         "32,767",
         " 32,767",
         " 32767",
         {"Player# 2", "  Corp# 1", "Player# 24"}},
        {{name, ship, 12, 9999, 999, 50, 13, 13, 5, 6, Raid},
         "Let's Raid!",
         " 9,999",
         "   999",
         "    50",
         {"Player# 13", "Player# 5", "Player# 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attitudeWord);
        // Each case fills the screen afresh; otherwise the rows drawn by the case before would
        // pass for new output or fail the untouched checks.
        fillScreen();
        setTextColour(15);
        setBackground(0);
        VornakilRecord r = raiderRecord(c.raider);
        creator::showStatistics(r);

        const std::string title = "Current Statistics For The Invincible Vornakil Kaldo The Hunter";
        // The title has 63 characters, leaving 17 blanks. The odd one goes to the right, which
        // gives 8 and 9.
        EXPECT_EQ(rowBytes(screen(), 9), repeated(8, ' ') + title + repeated(9, ' '));
        EXPECT_TRUE(coloured(9, 1, 80, 15, 0));
        EXPECT_EQ(rowBytes(screen(), 11),
                  leftItem(5, "He Is Flying The Taurean Nite Mare", 43,
                           std::string("His General Attitude Is ") + c.attitudeWord));
        // Starts at column 5 because the four cells before the item keep the filling and its
        // colours.
        EXPECT_TRUE(coloured(11, 5, 80, 4, 0));
        const char* labels[] = {
            "Fighters on Hand.... : ", "Total Shields....... : ", "Corbomite Level..... : "};
        const char* numbers[] = {c.fighters, c.shields, c.corbomite};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rowBytes(screen(), 13 + k),
                      leftItem(8, std::string(labels[k]) + numbers[k], 45,
                               " #" + std::to_string(k + 1) + " Grudge...... : " + c.grudges[k]));
            EXPECT_TRUE(coloured(13 + k, 8, 80, 3, 0));
        }
        EXPECT_EQ(rowBytes(screen(), 17),
                  leftItem(7, "Present Sector Location Is " + std::to_string(r.location), 45,
                           "Current Sector Heading Is " + std::to_string(r.destination)));
        EXPECT_TRUE(coloured(17, 7, 80, 4, 0));
        expectFooterBox(3, 19);

        // The rows left out are those the screen writes: 9, 11, 13 to 15, 17, and 19 to 22 for the
        // footer box with the cleared row below it.
        for (int row : {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 16, 18, 23, 24, 25})
            EXPECT_TRUE(untouched(row));
        // The word is also left in creator::attitudeWord, and the record's name must come through
        // the call unchanged.
        EXPECT_EQ(creator::attitudeWord, c.attitudeWord);
        EXPECT_EQ(shortStringValue(r.name), "Kaldo The Hunter");
    }
}

// In a directory of its own holding a 150-byte data file.
class WriteBack : public CreatorScreen {
  protected:
    void SetUp() override {
        CreatorScreen::SetUp();
        // ioResult returns the pending error and clears it, so one left by an earlier test cannot
        // show up in this one.
        ioResult();
        ASSERT_FALSE(scratch.path.empty());
        previous = fs::current_path();
        fs::current_path(scratch.path);
        // Multiplying by an odd number repeats no byte value within 256 steps, so all 150 bytes
        // differ and a misplaced write shows.
        for (int i = 0; i < 150; ++i)
            original.push_back(static_cast<char>(i * 7 + 3));
        writeFileBytes(dataPath(), original);
    }
    // The error is cleared after the close, which may record one itself. The working directory is
    // restored here because scratch is destroyed only after TearDown.
    void TearDown() override {
        if (creator::dataFile.isOpen)
            closeDataFile(creator::dataFile);
        ioResult();
        fs::current_path(previous);
    }
    std::string dataPath() const { return scratch.file("VORNAKIL.DAT"); }

    ScratchDir scratch;
    fs::path previous;
    std::string original;
};

// The read has moved the position on to slot 2: the write must go back to slot 1.
TEST_F(WriteBack, WritesSlotOneInPlaceAndClosesTheFile) {
    openDataFile(creator::dataFile, FileAccess::readWrite);
    // writeBack takes no arguments: it works on dataFile, slot and record of the creator
    // namespace, so the test prepares those.
    creator::slot = 1;
    seekSlot(creator::dataFile, creator::slot);
    readRecord(creator::dataFile, creator::record);
    // An error stays pending through later successes, so this one call covers the open, the seek
    // and the read.
    ASSERT_EQ(ioResult(), 0);
    creator::record.location = 999;
    assignShortString(creator::record.name, "Kaldo The Hunter");
    fillScreen();

    EXPECT_EQ(creator::writeBack(), 0);
    EXPECT_FALSE(creator::dataFile.isOpen);
    EXPECT_EQ(ioResult(), 0);
    // Row 11 is where the error line would appear.
    EXPECT_TRUE(untouched(11));

    std::string expected = original;
    // Slots count from 0 and a record has 70 bytes, so slot 1 is bytes 70 to 139. The record
    // before it and the ten bytes after it must survive.
    expected.replace(70, recordSize, recordBytes(creator::record));
    EXPECT_EQ(readFileBytes(dataPath()), expected);
    // 999 is 0x03E7, and the location lies 52 bytes into the record: 70 + 52 = 122.
    EXPECT_EQ(expected[122], '\xE7'); // location 999, low byte first
    EXPECT_EQ(expected[123], '\x03');
}

// A file that is not open fails the seek: nothing is written, the line and the error
// come back, and nothing is left pending.
TEST_F(WriteBack, FailedSeekShowsTheErrorLineAndGivesTheError) {
    fillScreen();
    setTextColour(11);
    setBackground(0);
    EXPECT_EQ(creator::writeBack(), ioNotOpen);
    EXPECT_EQ(ioResult(), 0);
    EXPECT_EQ(rowBytes(screen(), 11),
              repeated(20, 'x') + "****  Error writing new VORNAKIL.DAT  ****" + repeated(18, 'x'));
    EXPECT_TRUE(coloured(11, 21, 62, 11, 0));
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 12);
    EXPECT_EQ(readFileBytes(dataPath()), original);
}

// Another program's lock that the system enforces (Windows, an SMB share) refuses a read or
// write of the run: the platform's own answer, as its calls give it.
#ifdef _WIN32
constexpr uint32_t lockedRangeError = 33; // ERROR_LOCK_VIOLATION
#else
constexpr uint32_t lockedRangeError = EACCES; // as the cifs client answers
#endif
Moved refusedAsHeld(int, uint8_t*, size_t) {
    return systemCall::failedTransfer(lockedRangeError);
}
Moved writeRefusedAsHeld(int, const uint8_t*, size_t) {
    return systemCall::failedTransfer(lockedRangeError);
}
Moved readBackRefusedAsHeld(int, uint8_t*, size_t, int64_t) {
    return systemCall::failedTransfer(lockedRangeError);
}

// The write refused before its first byte: nothing written, 200 and its line; the read-back
// refused once the record is written: 201 and its line.
TEST_F(WriteBack, AWriteOrReadBackRefusedByAnotherProgramsLockSaysWhich) {
    struct Case {
        void (*refuse)(FilePrimitives&);
        uint16_t status;
        std::string line;
        bool written;
    };
    const Case cases[] = {
        {[](FilePrimitives& p) { p.writeHere = writeRefusedAsHeld; }, 200,
         "****  Slot 1 held by another program  ****", false},
        {[](FilePrimitives& p) { p.readAt = readBackRefusedAsHeld; }, 201,
         "****  Another program changed slot 1  ****", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeFileBytes(dataPath(), original);
        const FilePrimitives saved = filePrimitives;
        openDataFile(creator::dataFile, FileAccess::readWrite);
        creator::slot = 1;
        seekSlot(creator::dataFile, creator::slot);
        readRecord(creator::dataFile, creator::record);
        ASSERT_EQ(ioResult(), 0);
        creator::oldRecord = creator::record;
        assignShortString(creator::record.name, "Kaldo The Hunter");
        fillScreen();
        c.refuse(filePrimitives);
        const uint16_t status = creator::writeBack();
        filePrimitives = saved;
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(rowBytes(screen(), 11), repeated(20, 'x') + c.line + repeated(18, 'x'));
        std::string expected = original;
        if (c.written)
            expected.replace(70, recordSize, recordBytes(creator::record));
        EXPECT_EQ(readFileBytes(dataPath()), expected);
        EXPECT_FALSE(creator::dataFile.isOpen);
    }
}

// The read of slot 1 refused: there is no record to make a raider of.
TEST_F(WriteBack, AReadOfSlotOneRefusedByAnotherProgramsLockEndsWith200) {
    const FilePrimitives saved = filePrimitives;
    filePrimitives.readHere = refusedAsHeld;
    fillScreen();
    const int status = creator::rewriteSlotOne();
    filePrimitives = saved;
    EXPECT_EQ(status, 200);
    EXPECT_NE(rowBytes(screen(), 8).find("Slot 1 is in use by another program: nothing written"),
              std::string::npos)
        << rowBytes(screen(), 8);
    EXPECT_TRUE(untouched(9));
    EXPECT_FALSE(creator::dataFile.isOpen);
    EXPECT_EQ(readFileBytes(dataPath()), original);
}

} // namespace
