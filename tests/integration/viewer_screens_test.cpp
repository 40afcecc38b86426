// The viewer's banner and record page, drawn into the console's screen model. No console
// set-up is done, so nothing reaches a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "console.h"
#include "file_primitives.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "viewer.h"

namespace {

// The blank is only a placeholder: expectRowColours compares foreground, background and blink,
// never the character.
const Cell whiteOnBlack{' ', 15, 0, false};
const Cell greyOnBlack{' ', 7, 0, false};

std::string padded(std::string text) {
    // resize fills short text with blanks and would cut text longer than the row. Comparing
    // against the result therefore also proves that nothing else stands to the right of the
    // expected text.
    text.resize(screenColumns, ' ');
    return text;
}

// Puts the raider into the viewer's buffer and derives its word, as the browse loop does.
void loadRaider(const Raider& v) {
    // drawRecordPage takes only a slot and a count; the record and its word reach it through these
    // viewer globals. The record has to be assigned before the word is derived from it, or the
    // page would show the previous raider's attitude.
    VornakilRecord& r = viewer::record;
    r = raiderRecord(v);
    describeAttitude(r, viewerAttitudeWords, viewer::attitudeWord);
}

// The values differ from one another, so a value drawn on the wrong row shows up: location 123,
// fighters 5000, shields -200, corbomite 3, destination 456, the three grudges, then attitude 2.
const Raider grak{"Grak the Wide", "Blood Moon", 123, 5000, -200, 3, 456, -15, 24, -11, 2};

class ViewerScreens : public testing::Test {
  protected:
    // The screen as the run leaves it before the first page: cleared in light grey on
    // black, the banner drawn.
    void SetUp() override {
        // Both colours are set before the clear because cleared cells take the current ones. The
        // banner test relies on this when it expects grey on black from column 40 on.
        setTextColour(7);
        setBackground(0);
        clearScreen();
        viewer::drawViewerBanner();
    }
    const Screen& screen() const { return consoleScreen(); }
    void expectRowColours(int row, const Cell& colours) const {
        // Columns and rows count from 1, and the blanks behind the text are checked too.
        for (int col = 1; col <= screenColumns; ++col) {
            const Cell& c = cellAt(screen(), col, row);
            EXPECT_EQ(c.fg, colours.fg) << "column " << col << " row " << row;
            EXPECT_EQ(c.bg, colours.bg) << "column " << col << " row " << row;
            EXPECT_EQ(c.blink, colours.blink) << "column " << col << " row " << row;
        }
    }
};

TEST_F(ViewerScreens, BannerFillsRowsOneToSevenWhiteOnBlue) {
    // Each row is a frame byte, 37 columns inside and another frame byte, 39 in all.
    const std::string rows[] = {
        "\xC9" + std::string(37, '\xCD') + "\xBB",
        "\xBA" + std::string(37, ' ') + "\xBA",
        "\xBA             - Wibbix! -             \xBA",
        "\xBA          Vornakil Viewer            \xBA",
        "\xBA" + std::string(37, ' ') + "\xBA",
        "\xBA  Grudges are raw. A -15 is Corp #5  \xBA",
        "\xC8" + std::string(37, '\xCD') + "\xBC",
    };
    for (int row = 1; row <= 7; ++row) {
        // Checks the table itself: a mistyped literal stops the test here instead of looking like
        // a drawing error.
        ASSERT_EQ(rows[row - 1].size(), 39u);
        EXPECT_EQ(rowBytes(screen(), row), padded(rows[row - 1])) << "row " << row;
        for (int col = 1; col <= screenColumns; ++col) {
            // Columns 40 on keep the clear screen's colours: writeLine paints nothing.
            const Cell expected = col <= 39 ? Cell{' ', 15, 1, false} : greyOnBlack;
            const Cell& c = cellAt(screen(), col, row);
            EXPECT_EQ(c.fg, expected.fg) << "column " << col << " row " << row;
            EXPECT_EQ(c.bg, expected.bg) << "column " << col << " row " << row;
        }
    }
    EXPECT_EQ(rowBytes(screen(), 8), padded(""));
    // The banner leaves the cursor at the start of row 8 with white on black set, which is the
    // state the record page starts from.
    EXPECT_EQ(screen().column, 1);
    EXPECT_EQ(screen().row, 8);
    EXPECT_EQ(screen().fg, 15);
    EXPECT_EQ(screen().bg, 0);
    EXPECT_FALSE(screen().blink);
}

TEST_F(ViewerScreens, PageShowsEveryLabelAndValueWhiteOnBlack) {
    loadRaider(grak);
    // The count includes slot 0, which is no raider, so 5 records read as "of 4".
    viewer::drawRecordPage(3, 5);

    const std::pair<int, std::string> rows[] = {
        {8, "      Vornakil Record No. 3 of 4"},  {10, "    Vornakil Name.. : Grak the Wide"},
        {11, "    Ship's Name.... : Blood Moon"}, {12, "    Location....... : 123"},
        {13, "    Fighters....... : 5000"},       {14, "    Shields........ : -200"},
        {15, "    Corbomite...... : 3"},          {16, "    Destination.... : 456"},
        {17, "    #1 Grudge...... : -15"},        {18, "    #2 Grudge...... : 24"},
        {19, "    #3 Grudge...... : -11"},        {20, "    Attitude....... : 2 - Bloodhunt!"},
        {22, "      Enter Command - [+ - Q] "},
    };
    for (const auto& [row, text] : rows) {
        EXPECT_EQ(rowBytes(screen(), row), padded(text)) << "row " << row;
        // The screen was cleared in grey, so white up to the last column shows that the page
        // repaints each of its rows to the end, not just under the text.
        expectRowColours(row, whiteOnBlack);
    }
    // The prompt on row 22 is 30 characters long, its closing blank included, which puts the
    // cursor on column 31.
    EXPECT_EQ(screen().column, 31);
    EXPECT_EQ(screen().row, 22);
    EXPECT_EQ(screen().fg, 15);
    EXPECT_EQ(screen().bg, 0);
}

TEST_F(ViewerScreens, RowsNineAndTwentyOneAndTheBannerAreNeverTouched) {
    // The lambda runs at once and returns a copy of the screen, so later drawing cannot alter what
    // is compared.
    const Screen before = [] {
        moveCursor(5, 9);
        setTextColour(12);
        writeText("row nine mark");
        moveCursor(7, 21);
        writeText("row twenty-one mark");
        // Puts colour and cursor back to what the banner left, so that the marks do not change how
        // the page is drawn.
        setTextColour(15);
        moveCursor(1, 8);
        return consoleScreen();
    }();
    loadRaider(grak);
    viewer::drawRecordPage(1, 2);

    // The rows left out, 8, 10 to 20 and 22, are those the page writes.
    for (int row : {1, 2, 3, 4, 5, 6, 7, 9, 21, 23, 24, 25})
        for (int col = 1; col <= screenColumns; ++col)
            EXPECT_EQ(cellAt(screen(), col, row), cellAt(before, col, row))
                << "column " << col << " row " << row;
}

TEST_F(ViewerScreens, ShorterRecordLeavesNothingOfTheLongerOne) {
    // The longest content a page can hold: names of 25 characters and -32768, the widest 16-bit
    // number, in each numeric field but the attitude.
    const Raider longer{"Twentyfive Characters Xyz",
                        "Twentyfive Characters Abc",
                        -32768,
                        -32768,
                        -32768,
                        -32768,
                        -32768,
                        -32768,
                        -32768,
                        -32768,
                        Retreat};
    const Raider shorter{"A", "B", 1, 2, 3, 4, 5, 6, 7, 8, 0};

    // The short record on a fresh screen is the reference for the same record drawn over the long
    // one.
    loadRaider(shorter);
    viewer::drawRecordPage(1, 2);
    const Screen alone = consoleScreen();

    // Called by hand to clear the screen and redraw the banner, so the long page starts from the
    // same state as the reference.
    SetUp();
    loadRaider(longer);
    viewer::drawRecordPage(32767, 32768);
    EXPECT_EQ(rowBytes(screen(), 8), padded("      Vornakil Record No. 32767 of 32767"));
    EXPECT_EQ(rowBytes(screen(), 12), padded("    Location....... : -32768"));
    EXPECT_EQ(rowBytes(screen(), 20), padded("    Attitude....... : 5 - Retreating!"));
    loadRaider(shorter);
    viewer::drawRecordPage(1, 2);

    // ASSERT stops at the first differing cell; leftovers of a long row would otherwise report
    // once per column.
    for (int row = 1; row <= screenRows; ++row)
        for (int col = 1; col <= screenColumns; ++col)
            ASSERT_EQ(cellAt(screen(), col, row), cellAt(alone, col, row))
                << "column " << col << " row " << row;
    EXPECT_EQ(screen().column, alone.column);
    EXPECT_EQ(screen().row, alone.row);
}

TEST_F(ViewerScreens, RecordNumberRowGivesSlotAndRaiderTotal) {
    struct Case {
        // The slot is signed and the count unsigned, so 40000 gets through as a count and must
        // appear as 39999.
        int16_t slot;
        uint16_t count;
        std::string row;
    };
    const Case cases[] = {
        {1, 2, "      Vornakil Record No. 1 of 1"},
        {4, 5, "      Vornakil Record No. 4 of 4"},
        // A file without raiders: no slot and no total, and never 65535.
        {0, 0, "      Vornakil Record No. 0 of 0"},
        {0, 1, "      Vornakil Record No. 0 of 0"},
        // The total is unsigned: above 32,767 it stays positive.
        {1, 40000, "      Vornakil Record No. 1 of 39999"},
        {1, 65535, "      Vornakil Record No. 1 of 65534"},
    };
    loadRaider(grak);
    for (const Case& k : cases) {
        viewer::drawRecordPage(k.slot, k.count);
        EXPECT_EQ(rowBytes(screen(), 8), padded(k.row)) << k.slot << " of " << k.count;
    }
}

TEST_F(ViewerScreens, UnusedSlotShowsTheMarkerAndNoWordForAttitudeZero) {
    struct Case {
        int16_t attitude;
        std::string row20;
    };
    const Case cases[] = {
        {Scout, "    Attitude....... : 0"},
        {Trapped, "    Attitude....... : 6 - Trapped!"},
        {-1, "    Attitude....... : -1 - Scouting!"},
    };
    for (const Case& k : cases) {
        // The name is not empty, yet row 10 must show the marker in its place, while the ship's
        // name still appears as stored.
        Raider unused{"Long Gone Raider Name", "Wreck", 0, 0, 0, 0, 0, 0, 0, 0, k.attitude};
        loadRaider(unused);
        viewer::drawRecordPage(2, 3);
        EXPECT_EQ(rowBytes(screen(), 10), padded("    Vornakil Name.. :  <Unused Vornakil>"));
        EXPECT_EQ(rowBytes(screen(), 11), padded("    Ship's Name.... : Wreck"));
        EXPECT_EQ(rowBytes(screen(), 20), padded(k.row20)) << k.attitude;
    }
}

TEST_F(ViewerScreens, NamesAreShownAsStoredAndNeverBeyondTwentyFiveCharacters) {
    loadRaider(grak);
    // Code page 437 bytes go to the screen unchanged.
    assignShortString(viewer::record.ship, "\x80\xC9\xFE ship");
    // A length byte above the capacity lies outside the format: only the field is shown.
    std::memset(viewer::record.name.bytes + 1, 'N', shortStringCapacity);
    viewer::record.name.bytes[0] = 200;
    viewer::drawRecordPage(1, 2);
    EXPECT_EQ(rowBytes(screen(), 10), padded("    Vornakil Name.. : " + std::string(25, 'N')));
    EXPECT_EQ(rowBytes(screen(), 11), padded("    Ship's Name.... : \x80\xC9\xFE ship"));
}

// Another program holds slot 1 with a lock the system keeps (as Windows and an SMB share's
// server do): a read is refused, and the page says the slot is in use rather than show a
// record or part of one. The next page reads it again. The system's calls are stand-ins: the
// file holds three records, read in pieces of at most 30 bytes, and the refusal is the
// platform's own answer to the system's error for a locked range.
#ifdef _WIN32
constexpr uint32_t lockedRangeError = 33; // ERROR_LOCK_VIOLATION
#else
constexpr uint32_t lockedRangeError = EACCES; // as the cifs client answers
#endif
bool slotOneLocked = true;
int refusedRead = 0; // the read call of slot 1's page refused, counted from 1
int readsOfSlotOne = 0;
RangeLock lockAsTheSystemKeepsIt(int, int64_t start, int64_t, bool) {
    return slotOneLocked && start == recordSize ? RangeLock::heldElsewhere : RangeLock::locked;
}
void noUnlock(int, int64_t, int64_t) {}
int64_t filePosition = 0;
uint16_t seekInFile(int, int64_t offset) {
    filePosition = offset;
    return 0;
}
uint16_t threeRecords(int, int64_t& bytes) {
    bytes = 3 * recordSize;
    return 0;
}
Moved readRefusedWhileLocked(int, uint8_t* bytes, size_t size) {
    const bool slotOne = filePosition >= recordSize && filePosition < 2 * recordSize;
    if (slotOne && slotOneLocked && ++readsOfSlotOne == refusedRead)
        return systemCall::failedTransfer(lockedRangeError);
    const std::string slot = recordBytes(grak);
    const size_t piece = std::min<size_t>(size, 30);
    std::memcpy(bytes, slot.data() + (slot.size() - size), piece);
    filePosition += static_cast<int64_t>(piece);
    return {piece, 0, false};
}

TEST_F(ViewerScreens, ASlotAnotherProgramHoldsShowsAsInUseAndIsReadAgain) {
    const FilePrimitives saved = filePrimitives;
    filePrimitives.lockRange = lockAsTheSystemKeepsIt;
    filePrimitives.unlockRange = noUnlock;
    filePrimitives.seekTo = seekInFile;
    filePrimitives.size = threeRecords;
    filePrimitives.readHere = readRefusedWhileLocked;
    viewer::dataFile.isOpen = true;
    viewer::fileRecords = 3;

    // 70 bytes in pieces of 30: three read calls, each refused in turn.
    for (refusedRead = 1; refusedRead <= 3; ++refusedRead) {
        SCOPED_TRACE("read call " + std::to_string(refusedRead) + " refused");
        viewer::currentSlot = 1;
        slotOneLocked = true;
        readsOfSlotOne = 0;
        viewer::loadPage();
        viewer::drawRecordPage(viewer::currentSlot, viewer::fileRecords);
        const std::pair<int, std::string> rows[] = {
            {8, "      Vornakil Record No. 1 of 2"},
            {10, "    Vornakil Name.. :  <In use by another program>"},
            {11, "    Ship's Name.... :"},
            {12, "    Location....... :"},
            {16, "    Destination.... :"},
            {19, "    #3 Grudge...... :"},
            {20, "    Attitude....... :"},
            {22, "      Enter Command - [+ - Q] "},
        };
        for (const auto& [row, text] : rows)
            EXPECT_EQ(rowBytes(screen(), row), padded(text)) << "row " << row;
        EXPECT_EQ(screen().column, 31);
        EXPECT_EQ(screen().row, 22);

        slotOneLocked = false;
        viewer::loadPage();
        viewer::drawRecordPage(viewer::currentSlot, viewer::fileRecords);
        EXPECT_EQ(rowBytes(screen(), 10), padded("    Vornakil Name.. : Grak the Wide"));
        EXPECT_EQ(rowBytes(screen(), 20), padded("    Attitude....... : 2 - Bloodhunt!"));
    }

    viewer::dataFile.isOpen = false;
    filePrimitives = saved;
    ioResult();
}

} // namespace
