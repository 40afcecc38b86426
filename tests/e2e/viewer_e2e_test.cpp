// The viewer run end to end in a pseudo-terminal, on data files made for each test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "as_nobody.h"
#include "expected_screens.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "record.h"
#include "scratch_dir.h"
#include "screen_text.h"
#include "viewer_rows.h"

namespace {

constexpr int white = 15;
constexpr int black = 0;

const std::string& prompt = viewerPrompt;

VTermKey functionKey(int n) {
    return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n));
}
const Raider& slotZero = viewerSlotZero;

std::string fileOf(const std::vector<Raider>& raiders) {
    return viewerFileOf(raiders);
}

// A file of many records, each named after its slot.
std::string numberedFile(int records) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(records) * recordSize);
    for (int slot = 0; slot < records; ++slot)
        bytes +=
            recordBytes({"Raider " + std::to_string(slot), "Ship", 100, 0, 0, 0, 0, 0, 0, 0, 0});
    return bytes;
}

class ViewerRun : public testing::Test {
  protected:
    ScratchDir dir;
    std::optional<std::string> contents; // what the data file holds, when there is one

    std::string dataPath() const { return dir.file("VORNAKIL.DAT"); }

    void writeDataFile(std::string bytes, mode_t mode = 0644) {
        // A read-only file left by an earlier case: its owner may not write it, root may.
        std::filesystem::remove(dataPath());
        writeFileBytes(dataPath(), bytes);
        ASSERT_EQ(chmod(dataPath().c_str(), mode), 0);
        contents = std::move(bytes);
    }

    // The viewer only reads: the file is byte for byte what the test wrote, and no other
    // file appears.
    void expectFilesUnchanged() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path))
            names.push_back(entry.path().filename());
        if (!contents) {
            EXPECT_TRUE(names.empty()) << "a file was created: " << names.front();
            return;
        }
        EXPECT_EQ(names, std::vector<std::string>{"VORNAKIL.DAT"});
        // Compare sizes first so a large file's difference does not flood the log.
        const OwnerMayRead readable(dataPath());
        const std::optional<std::string> now = readFileBytes(dataPath());
        ASSERT_TRUE(now.has_value());
        ASSERT_EQ(now->size(), contents->size());
        EXPECT_TRUE(*now == *contents) << "the data file's bytes changed";
    }

    void TearDown() override { expectFilesUnchanged(); }

    testing::AssertionResult start(PtySession& s, PtyOptions options = {}) {
        options.workDir = dir.path;
        return s.start(programPath("viewer"), options);
    }

    // Until the viewer waits at the prompt of the page with this record-number row, its
    // keys read unechoed: under Wine the console takes the terminal raw only a moment later.
    static testing::AssertionResult waitForPage(PtySession& s, int slot, int total) {
        const std::string row = recordRow(slot, total);
        return s.waitUntil(
            [&] {
                return s.rowText(8) == row && s.rowText(22, true) == padded(prompt) &&
                       s.cursor() == TermPos{31, 22} &&
                       (s.settingsNow().c_lflag & (ICANON | ECHO)) == 0;
            },
            defaultTimeout, row);
    }

    static std::string padded(std::string text) {
        text.resize(80, ' ');
        return text;
    }
};

void expectColours(const PtySession& s, int column, int row, int fg, int bg) {
    const TermCell c = s.cell(column, row);
    // A blank shows no foreground, and the terminal need not be sent one for it.
    if (c.ch != U' ') {
        EXPECT_EQ(c.fg, paletteToAnsi(fg)) << "column " << column << " row " << row;
    }
    EXPECT_EQ(c.bg, paletteToAnsi(bg)) << "column " << column << " row " << row;
    EXPECT_FALSE(c.blink) << "column " << column << " row " << row;
}

TEST_F(ViewerRun, FirstPageOfAKnownFileCellByCell) {
    writeDataFile(fileOf(fourRaiders()));
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 4));

    const ExpectedScreen want = viewerFirstPageOfFourRaiders();
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(s.rowText(row, true), upTo(want.rows[row - 1], 80)) << "row " << row;
    for (const ColourSpan& span : want.colours) {
        ASSERT_FALSE(span.blink);
        for (int col = span.first; col <= span.last; ++col)
            expectColours(s, col, span.row, span.fg, span.bg);
    }
    EXPECT_EQ(s.cursor(), (TermPos{31, 22}));

    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
}

TEST_F(ViewerRun, PlusAndMinusStepAndWrapAtBothEnds) {
    const std::vector<Raider> raiders = fourRaiders();
    writeDataFile(fileOf(raiders));
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 4));

    const std::pair<char, int> steps[] = {
        {'+', 2}, {'+', 3}, {'+', 4}, {'+', 1}, {'-', 4}, {'-', 3},
        {'-', 2}, {'-', 1}, {'-', 4}, {'+', 1}, {'+', 2},
    };
    for (const auto& [key, slot] : steps) {
        SCOPED_TRACE(std::string(1, key) + " to slot " + std::to_string(slot));
        s.sendBytes(std::string(1, key));
        ASSERT_TRUE(waitForPage(s, slot, 4));
        EXPECT_EQ(s.rowText(10), nameRow(raiders[slot - 1].name));
    }
    s.sendBytes("\x1b");
    EXPECT_EQ(s.waitForExit(), 0);
}

TEST_F(ViewerRun, QuitKeysEndWithTheirEchoAndLeaveThePage) {
    struct Case {
        const char* what;
        std::string key;
        std::string echo;
    };
    const Case cases[] = {
        {"q", "q", "Q"},
        {"Q", "Q", "Q"},
        {"Esc", "\x1b", ""},
    };
    writeDataFile(fileOf(fourRaiders()));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PtySession s;
        ASSERT_TRUE(start(s));
        ASSERT_TRUE(waitForPage(s, 1, 4));
        s.sendBytes("+");
        ASSERT_TRUE(waitForPage(s, 2, 4));
        const std::string before = s.screenText();
        s.sendBytes(k.key);
        EXPECT_EQ(s.waitForExit(), 0);
        EXPECT_EQ(s.rowText(8), recordRow(2, 4));
        EXPECT_EQ(s.rowText(10), nameRow("Second"));
        EXPECT_EQ(s.rowText(22, true), padded(prompt + k.echo));
        if (!k.echo.empty())
            expectColours(s, 31, 22, white, black);
        else
            EXPECT_EQ(s.screenText(), before);
        EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
        expectFilesUnchanged();
    }
}

TEST_F(ViewerRun, OtherKeysAreDroppedWithoutASign) {
    struct Case {
        const char* what;
        std::function<void(PtySession&)> type;
    };
    const Case cases[] = {
        {"space and x", [](PtySession& s) { s.sendBytes(" xX"); }},
        {"Enter, digits and symbols", [](PtySession& s) { s.sendBytes("\r1=*_"); }},
        {"arrows",
         [](PtySession& s) {
             for (VTermKey key : {VTERM_KEY_UP, VTERM_KEY_DOWN, VTERM_KEY_LEFT, VTERM_KEY_RIGHT})
                 s.sendKey(key);
         }},
        {"F1 to F10",
         [](PtySession& s) {
             for (int n = 1; n <= 10; ++n)
                 s.sendKey(functionKey(n));
         }},
        {"PgUp, Home, End, Insert, Delete",
         [](PtySession& s) {
             for (VTermKey key :
                  {VTERM_KEY_PAGEUP, VTERM_KEY_HOME, VTERM_KEY_END, VTERM_KEY_INS, VTERM_KEY_DEL})
                 s.sendKey(key);
         }},
    };
    writeDataFile(fileOf(fourRaiders()));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PtySession s;
        ASSERT_TRUE(start(s));
        ASSERT_TRUE(waitForPage(s, 1, 4));
        const std::string page = s.screenText();
        k.type(s);
        // "Q" lands in column 31 only if nothing before it moved the cursor, and the run
        // still waiting for it shows that none of the keys ended it.
        s.sendBytes("Q");
        EXPECT_EQ(s.waitForExit(), 0);
        // The screen's text drops the prompt's trailing blank.
        const std::string shownPrompt = prompt.substr(0, prompt.size() - 1);
        std::string withEcho = page;
        const size_t at = withEcho.find(shownPrompt + "\n");
        ASSERT_NE(at, std::string::npos) << page;
        withEcho.replace(at, shownPrompt.size(), prompt + "Q");
        EXPECT_EQ(s.screenText(), withEcho);
    }
}

TEST_F(ViewerRun, ExtendedKeysCountByTheirScanCode) {
    struct Case {
        const char* what;
        std::function<void(PtySession&)> type;
        std::string echo;
    };
    const Case ending[] = {
        {"PgDn", [](PtySession& s) { s.sendKey(VTERM_KEY_PAGEDOWN); }, "Q"},
        {"Alt+F10", [](PtySession& s) { s.sendKey(functionKey(10), VTERM_MOD_ALT); }, "Q"},
    };
    writeDataFile(fileOf(fourRaiders()));
    for (const Case& k : ending) {
        SCOPED_TRACE(k.what);
        PtySession s;
        ASSERT_TRUE(start(s));
        ASSERT_TRUE(waitForPage(s, 1, 4));
        k.type(s);
        EXPECT_EQ(s.waitForExit(), 0);
        EXPECT_EQ(s.rowText(8), recordRow(1, 4));
        EXPECT_EQ(s.rowText(22, true), padded(prompt + k.echo));
    }

    SCOPED_TRACE("Alt+X steps back");
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 4));
    s.sendChar(U'x', VTERM_MOD_ALT);
    ASSERT_TRUE(waitForPage(s, 4, 4));
    EXPECT_EQ(s.rowText(10), nameRow("Fourth"));
    s.sendChar(U'x', VTERM_MOD_ALT);
    ASSERT_TRUE(waitForPage(s, 3, 4));
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
}

TEST_F(ViewerRun, UnusedSlotIsShownWithTheMarker) {
    writeDataFile(fileOf({
        {"A Name Twenty Two Long", "Old Ship", 0, 10, 20, 30, 40, -11, -12, -13, 0},
        {"Gone", "Wreck", 0, 0, 0, 0, 0, 0, 0, 0, Retreat},
    }));
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 2));
    EXPECT_EQ(s.rowText(10, true), padded(nameRow(" <Unused Vornakil>")));
    EXPECT_EQ(s.rowText(11), "    Ship's Name.... : Old Ship");
    EXPECT_EQ(s.rowText(12), "    Location....... : 0");
    EXPECT_EQ(s.rowText(20, true), padded("    Attitude....... : 0"));
    s.sendBytes("+");
    ASSERT_TRUE(waitForPage(s, 2, 2));
    EXPECT_EQ(s.rowText(10), nameRow(" <Unused Vornakil>"));
    EXPECT_EQ(s.rowText(20), "    Attitude....... : 5 - Retreating!");
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
}

TEST_F(ViewerRun, ShorterRecordLeavesNothingOfTheLongerOne) {
    writeDataFile(fileOf({
        {"Twentyfive Characters Xyz", "The Longest Ship Name Yet", -32768, 32767, -32768, -32768,
         -32768, -32768, -32768, -32768, Retreat},
        {"A", "B", 1, 2, 3, 4, 5, 6, 7, 8, 9},
    }));
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 2));
    EXPECT_EQ(s.rowText(12), "    Location....... : -32768");
    EXPECT_EQ(s.rowText(13), "    Fighters....... : 32767");
    EXPECT_EQ(s.rowText(17), "    #1 Grudge...... : -32768");
    EXPECT_EQ(s.rowText(20), "    Attitude....... : 5 - Retreating!");
    s.sendBytes("+");
    ASSERT_TRUE(waitForPage(s, 2, 2));
    const std::pair<int, std::string> rows[] = {
        {10, "    Vornakil Name.. : A"},
        {11, "    Ship's Name.... : B"},
        {12, "    Location....... : 1"},
        {13, "    Fighters....... : 2"},
        {14, "    Shields........ : 3"},
        {15, "    Corbomite...... : 4"},
        {16, "    Destination.... : 5"},
        {17, "    #1 Grudge...... : 6"},
        {18, "    #2 Grudge...... : 7"},
        {19, "    #3 Grudge...... : 8"},
        {20, "    Attitude....... : 9 - Scouting!"},
    };
    for (const auto& [row, text] : rows) {
        EXPECT_EQ(s.rowText(row, true), padded(text)) << "row " << row;
        for (int col = static_cast<int>(text.size()) + 1; col <= 80; ++col)
            expectColours(s, col, row, white, black);
    }
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
}

TEST_F(ViewerRun, NegativeGrudgesKeepTheirSign) {
    writeDataFile(fileOf({{"Grudger", "Spite", 9, 1, 1, 1, 1, -15, 0, -32768, 3}}));
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 1));
    EXPECT_EQ(s.rowText(17), "    #1 Grudge...... : -15");
    EXPECT_EQ(s.rowText(18), "    #2 Grudge...... : 0");
    EXPECT_EQ(s.rowText(19), "    #3 Grudge...... : -32768");
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
}

TEST_F(ViewerRun, TwoRecordFileShowsSlotOneOfOneOnEveryKey) {
    writeDataFile(fileOf({{"Lonely", "Solo", 5, 1, 1, 1, 1, 1, 1, 1, 0}}));
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 1));
    s.sendBytes("+-+--");
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.rowText(8), recordRow(1, 1));
    EXPECT_EQ(s.rowText(10), nameRow("Lonely"));
    EXPECT_EQ(s.rowText(22, true), padded(prompt + "Q"));
}

TEST_F(ViewerRun, FileWithoutRaidersShowsAnEmptyRecordNumberedZeroOfZero) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"part of a record", std::string(69, 'x')},
        {"slot 0 only", recordBytes(slotZero)},
        {"slot 0 and part of slot 1", recordBytes(slotZero) + std::string(69, 'y')},
    };
    const std::pair<int, std::string> rows[] = {
        {8, "      Vornakil Record No. 0 of 0"},
        {10, "    Vornakil Name.. :  <Unused Vornakil>"},
        {11, "    Ship's Name.... : "},
        {12, "    Location....... : 0"},
        {13, "    Fighters....... : 0"},
        {14, "    Shields........ : 0"},
        {15, "    Corbomite...... : 0"},
        {16, "    Destination.... : 0"},
        {17, "    #1 Grudge...... : 0"},
        {18, "    #2 Grudge...... : 0"},
        {19, "    #3 Grudge...... : 0"},
        {20, "    Attitude....... : 0"},
        {22, prompt},
    };
    for (const Case& k : cases) {
        for (const std::string& ending : {std::string("q"), std::string("\x1b")}) {
            SCOPED_TRACE(std::string(k.what) + (ending == "q" ? ", ended by q" : ", ended by Esc"));
            writeDataFile(k.bytes);
            PtySession s;
            ASSERT_TRUE(start(s));
            ASSERT_TRUE(waitForPage(s, 0, 0));
            // "+" and "-" keep their meaning, and there is still nothing else to show.
            s.sendBytes("+--+-");
            s.sendBytes(ending);
            EXPECT_EQ(s.waitForExit(), 0);
            for (const auto& [row, text] : rows) {
                const std::string shown = row == 22 && ending == "q" ? text + "Q" : text;
                EXPECT_EQ(s.rowText(row, true), padded(shown)) << "row " << row;
            }
            expectFilesUnchanged();
        }
    }
}

TEST_F(ViewerRun, FilesBeyondSlot32767BrowseTheFirst32767Raiders) {
    for (int records : {32768, 40000}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        writeDataFile(numberedFile(records));
        PtySession s;
        ASSERT_TRUE(start(s));
        ASSERT_TRUE(waitForPage(s, 1, 32767));
        s.sendBytes("-");
        ASSERT_TRUE(waitForPage(s, 32767, 32767));
        EXPECT_EQ(s.rowText(10), nameRow("Raider 32767"));
        s.sendBytes("+");
        ASSERT_TRUE(waitForPage(s, 1, 32767));
        EXPECT_EQ(s.rowText(10), nameRow("Raider 1"));
        s.sendBytes("--");
        ASSERT_TRUE(waitForPage(s, 32766, 32767));
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
        expectFilesUnchanged();
    }
}

TEST_F(ViewerRun, TypedAheadKeysAreAllWorkedThrough) {
    writeDataFile(numberedFile(40000));
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 32767));
    // Back to the last slot, then 10,000 steps on: over the wrap to slot 1 and on to 9,999.
    s.sendBytes("-" + std::string(10000, '+') + "-");
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(8) == recordRow(9999, 32767); },
                            std::chrono::milliseconds(60000), "slot 9999"));
    ASSERT_TRUE(waitForPage(s, 9999, 32767));
    EXPECT_EQ(s.rowText(10), nameRow("Raider 9999"));
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
}

TEST_F(ViewerRun, ReadOnlyFileIsViewed) {
    writeDataFile(fileOf(fourRaiders()), 0444);
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 4));
    EXPECT_EQ(s.rowText(10), nameRow("Grak"));
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
}

// Root may write to any file, so only an ordinary user shows that the open asks for
// nothing but reading.
TEST_F(ViewerRun, FilesAsAnOrdinaryUserSees) {
    // Root runs the viewer as nobody; an ordinary user runs it as itself.
    const bool asNobody = geteuid() == 0;
    if (asNobody && !asNobodySkipReason().empty())
        GTEST_SKIP() << asNobodySkipReason();
    ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);

    struct Case {
        const char* what;
        mode_t mode;
        bool opens;
    };
    const Case cases[] = {
        {"read-only file", 0444, true},
        {"unreadable file", 0000, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        writeDataFile(fileOf(fourRaiders()), k.mode);
        PtySession s;
        PtyOptions options;
        options.workDir = dir.path;
        if (asNobody) {
            ASSERT_TRUE(startAsNobody(s, "viewer", options));
        } else {
            ASSERT_TRUE(s.start(programPath("viewer"), options));
        }
        if (k.opens) {
            ASSERT_TRUE(waitForPage(s, 1, 4));
            EXPECT_EQ(s.rowText(10), nameRow("Grak"));
            s.sendBytes("q");
            EXPECT_EQ(s.waitForExit(), 0);
        } else {
            EXPECT_EQ(s.waitForExit(), 1) << s.dump();
            EXPECT_EQ(s.rowText(8), "        VORNAKIL.DAT not found!");
        }
        expectFilesUnchanged();
    }
}

TEST_F(ViewerRun, MissingFileGivesTwoLinesAndStatusOne) {
    PtySession s;
    ASSERT_TRUE(start(s));
    EXPECT_EQ(s.waitForExit(), 1);
    EXPECT_EQ(s.rowText(7), viewerBannerRows()[6]);
    EXPECT_EQ(s.rowText(8, true), padded("        VORNAKIL.DAT not found!"));
    EXPECT_EQ(s.rowText(9, true), padded("              Halting!!!"));
    EXPECT_EQ(s.rowText(10), "");
    for (int col = 1; col <= 31; ++col)
        expectColours(s, col, 8, white, black);
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
}

TEST_F(ViewerRun, CtrlCEndsWith255AndGivesTheTerminalBack) {
    writeDataFile(fileOf(fourRaiders()));
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_TRUE(waitForPage(s, 1, 4));
    s.sendBytes("\x03");
    EXPECT_EQ(s.waitForExit(), 255);
    EXPECT_EQ(s.rowText(22), prompt + "^C");
    EXPECT_EQ(s.rowText(8), recordRow(1, 4));
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(s.cursorVisible());
}

TEST_F(ViewerRun, EndOfInputEndsTheBrowseAsEscDoes) {
    writeDataFile(fileOf(fourRaiders()));
    PtySession s;
    PtyOptions options;
    options.stdinFile = "/dev/null";
    ASSERT_TRUE(start(s, options));
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.rowText(8), recordRow(1, 4));
    EXPECT_EQ(s.rowText(10), nameRow("Grak"));
    EXPECT_EQ(s.rowText(22, true), padded(prompt));
}

} // namespace
