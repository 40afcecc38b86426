// Both built programs in terminals smaller and larger than their 80x25 screen: every
// character of the screen reaches the terminal, as the screen where it fits and as lines of
// text where it does not, the viewer's screen comes back once a resize makes room, and the
// shell's prompt starts on a line of its own at every height.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "creator_rows.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "record.h"
#include "scratch_dir.h"
#include "screen_text.h"
#include "viewer_rows.h"

namespace {

// The creator's statistics screen for the raider it wrote, rows 1 to 21 (the last that
// shows anything), trailing blanks dropped.
std::vector<std::string> creatorRows(const VornakilRecord& r) {
    const std::string left = spaces(20);
    const std::string attitude(creatorAttitudeWords[r.attitude]);
    const std::string single73 = repeated(73, "\u2500");
    return {
        left + "\u2554" + repeated(37, "\u2550") + "\u2557",
        left + "\u2551   The Invincible Vornakil Creator   \u2551",
        left + "\u255F" + repeated(37, "\u2500") + "\u2562",
        left + "\u2551" + spaces(15) + "Wibbix!" + spaces(15) + "\u2551",
        left + "\u255F" + repeated(37, "\u2500") + "\u2562",
        left + "\u2551   Forged for the keeper of sectors  \u2551",
        left + "\u255A" + repeated(37, "\u2550") + "\u255D",
        "",
        spaces(8) + "Current Statistics For The Invincible Vornakil Kaldo The Hunter",
        "",
        upTo(spaces(4) + "He Is Flying The Taurean Nite Mare", 42) + "His General Attitude Is " +
            attitude,
        "",
        upTo(spaces(7) + "Fighters on Hand.... : " + numberText(r.fighters, 5, true), 44) +
            " #1 Grudge...... : " + grudgeText(r.grudge1),
        upTo(spaces(7) + "Total Shields....... : " + numberText(r.shields, 6, true), 44) +
            " #2 Grudge...... : " + grudgeText(r.grudge2),
        upTo(spaces(7) + "Corbomite Level..... : " + numberText(r.corbomite, 6, false), 44) +
            " #3 Grudge...... : " + grudgeText(r.grudge3),
        "",
        upTo(spaces(6) + "Present Sector Location Is " + std::to_string(r.location), 44) +
            "Current Sector Heading Is " + std::to_string(r.destination),
        "",
        "  \u250C" + single73 + "\u2510",
        "  \u251C  The Invincible Vornakil Creator * Remakes raider 1 of VORNAKIL.DAT     "
        "\u2524",
        "  \u2514" + single73 + "\u2518",
    };
}

const std::string prompt = "      Enter Command - [+ - Q]";

// The viewer's first page of the file below, rows 1 to 22, trailing blanks dropped.
std::vector<std::string> viewerRows(std::string_view echo = "") {
    std::vector<std::string> rows = viewerBannerRows();
    rows.insert(rows.end(), {
                                "      Vornakil Record No. 1 of 1",
                                "",
                                "    Vornakil Name.. : Grak Of The Longest Names",
                                "    Ship's Name.... : Blood Moon",
                                "    Location....... : 123",
                                "    Fighters....... : 5000",
                                "    Shields........ : -200",
                                "    Corbomite...... : 3",
                                "    Destination.... : 30001",
                                "    #1 Grudge...... : -15",
                                "    #2 Grudge...... : 24",
                                "    #3 Grudge...... : -11",
                                "    Attitude....... : 2 - Bloodhunt!",
                                "",
                                echo.empty() ? prompt : prompt + " " + std::string(echo),
                            });
    return rows;
}

std::string viewerFile() {
    return recordBytes(Raider{"Slot Zero", "Hidden", 1, 1, 1, 1, 1, 1, 1, 1, 1}) +
           recordBytes(Raider{"Grak Of The Longest Names", "Blood Moon", 123, 5000, -200, 3, 30001,
                              -15, 24, -11, 2});
}

std::string numbered(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += std::to_string(i + 1) + "|" + lines[i] + "\n";
    return out;
}

// Every row a terminal `columns` wide shows for the bytes, scrolled off the top or not: fed
// to a terminal of that width tall enough that nothing scrolls off. Trailing blanks dropped.
std::vector<std::string> shownLines(std::string_view bytes, int columns) {
    TermView tall(2000, columns);
    tall.feed(bytes);
    std::vector<std::string> lines;
    for (int row = 1; row <= tall.rows(); ++row)
        lines.push_back(tall.rowText(row));
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

std::vector<std::string> wordsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        std::istringstream in(line);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    return words;
}

// A word as a terminal `columns` wide shows it: whole, or, wider than the terminal (a box's
// border), cut into rows of its width.
std::vector<std::string> piecesOf(const std::string& word, int columns) {
    std::vector<std::string> pieces(1);
    int shown = 0;
    for (char c : word) {
        const bool starts = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (starts && shown == columns) {
            pieces.emplace_back();
            shown = 0;
        }
        shown += starts;
        pieces.back() += c;
    }
    return pieces;
}

// The rows' words stand, in order and one after another, among the words of the lines the
// terminal showed: every character reached it, and no word was cut across two rows but
// one wider than the terminal.
testing::AssertionResult showsRows(const std::vector<std::string>& lines,
                                   const std::vector<std::string>& screenRows, int columns) {
    const std::vector<std::string> shown = wordsOf(lines);
    std::vector<std::string> expected;
    for (const std::string& word : wordsOf(screenRows))
        for (const std::string& piece : piecesOf(word, columns))
            expected.push_back(piece);
    if (std::search(shown.begin(), shown.end(), expected.begin(), expected.end()) != shown.end())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the terminal showed:\n"
                                       << numbered(lines) << "expected, word for word:\n"
                                       << numbered(screenRows);
}

// The viewer's page below its banner, which gives way to it on a short terminal.
std::vector<std::string> pageRows(std::string_view echo = "") {
    const std::vector<std::string> rows = viewerRows(echo);
    return {rows.begin() + 7, rows.end()};
}

// The prompt's place: column 1 of a row below every row that shows anything.
testing::AssertionResult promptOnALineOfItsOwn(const PtySession& s) {
    const TermPos at = s.cursor();
    if (at.column != 1)
        return testing::AssertionFailure() << "the cursor ends in column " << at.column << "\n"
                                           << s.dump();
    for (int row = at.row; row <= s.term().rows(); ++row) {
        if (!s.rowText(row).empty())
            return testing::AssertionFailure() << "row " << row << ", at or below the cursor's row "
                                               << at.row << ", holds text\n"
                                               << s.dump();
    }
    return testing::AssertionSuccess();
}

struct Size {
    int columns;
    int rows;
};

std::string nameOf(Size size) {
    return std::to_string(size.columns) + "x" + std::to_string(size.rows);
}

class SmallTerminal : public testing::Test {
  protected:
    ScratchDir dir;
    ScratchDir home;

    void SetUp() override { writeSilentSoundConfig(home.path); }

    std::string dataPath() const { return dir.file("VORNAKIL.DAT"); }

    PtyOptions options(Size size) const {
        PtyOptions o;
        o.workDir = dir.path;
        o.columns = size.columns;
        o.rows = size.rows;
        o.env = {"HOME=" + home.path, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR"};
        return o;
    }

    // The creator to its end on a file whose slot 1 it rewrites; the raider it wrote.
    VornakilRecord runCreator(PtySession& s, Size size) {
        writeFileBytes(dataPath(), recordBytes(Raider{"zero", "none", 1, 0, 0, 0, 0, 0, 0, 0, 0}) +
                                       recordBytes(Raider{"old", "ship", 250, 100, 7600, 1234,
                                                          -1234, -15, 0, 30000, 9}));
        EXPECT_TRUE(s.start(programPath("creator"), options(size)));
        EXPECT_EQ(s.waitForExit(), 0) << s.dump();
        return recordInSlot(*readFileBytes(dataPath()), 1);
    }

    // The viewer waiting at its first page, prompt shown and keys read unechoed.
    testing::AssertionResult startViewer(PtySession& s, Size size) {
        writeFileBytes(dataPath(), viewerFile());
        testing::AssertionResult started = s.start(programPath("viewer"), options(size));
        if (!started)
            return started;
        return waitForPrompt(s);
    }

    static testing::AssertionResult waitForPrompt(PtySession& s) {
        return s.waitUntil(
            [&] {
                return s.findText(prompt).has_value() &&
                       (s.settingsNow().c_lflag & (ICANON | ECHO)) == 0;
            },
            defaultTimeout, "the prompt, keys read unechoed");
    }
};

const Size smallSizes[] = {{71, 22}, {60, 20}, {80, 24}};

TEST_F(SmallTerminal, CreatorShowsEveryCharacterOfItsScreen) {
    for (Size size : smallSizes) {
        SCOPED_TRACE(nameOf(size));
        PtySession s;
        const VornakilRecord r = runCreator(s, size);
        ASSERT_TRUE(r.attitude >= 0 && r.attitude <= 7);
        EXPECT_TRUE(
            showsRows(shownLines(s.rawOutput(), size.columns), creatorRows(r), size.columns));
    }
}

TEST_F(SmallTerminal, ViewerShowsEveryCharacterOfItsPage) {
    for (Size size : smallSizes) {
        SCOPED_TRACE(nameOf(size));
        PtySession s;
        ASSERT_TRUE(startViewer(s, size));
        EXPECT_TRUE(showsRows(shownLines(s.rawOutput(), size.columns), pageRows(), size.columns));
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
        EXPECT_TRUE(
            showsRows(shownLines(s.rawOutput(), size.columns), pageRows("Q"), size.columns));
    }
}

// The programs under test are a Windows build's, started through Wine.
bool windowsPrograms() {
    const std::optional<std::string> bytes = readFileBytes(programPath("viewer"));
    return bytes && bytes->starts_with("MZ");
}

// Resized while the viewer waits: the page again, whole, at the new size; the screen itself,
// cell by cell, once the terminal is large enough.
TEST_F(SmallTerminal, ViewerResizedShowsThePageAgain) {
    if (windowsPrograms())
        GTEST_SKIP() << "Wine's console on a terminal passes no change of the terminal's size "
                        "on to the program: no window event comes";
    struct Case {
        Size from;
        Size to;
    };
    const Case cases[] = {{{71, 22}, {80, 25}}, {{60, 20}, {80, 25}}, {{80, 25}, {60, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.from) + " to " + nameOf(c.to));
        PtySession s;
        ASSERT_TRUE(startViewer(s, c.from));
        EXPECT_TRUE(
            showsRows(shownLines(s.rawOutput(), c.from.columns), pageRows(), c.from.columns));
        const size_t before = s.rawOutput().size();
        s.resize(c.to.rows, c.to.columns);
        auto again = [&] {
            return showsRows(shownLines(s.rawOutput().substr(before), c.to.columns), pageRows(),
                             c.to.columns);
        };
        EXPECT_TRUE(s.waitUntil([&] { return static_cast<bool>(again()); }, defaultTimeout,
                                "the page again"));
        EXPECT_TRUE(again());
        if (c.to.columns >= 80 && c.to.rows >= 25) {
            ASSERT_TRUE(s.waitUntil([&] { return s.cursor() == TermPos{31, 22}; }));
            const std::vector<std::string> rows = viewerRows();
            for (int row = 1; row <= 22; ++row)
                EXPECT_EQ(s.rowText(row), rows[static_cast<size_t>(row - 1)]) << "row " << row;
            // The banner in its colours: the screen, not text.
            EXPECT_EQ(s.cell(2, 2).bg, paletteToAnsi(1));
        }
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
    }
}

// However many rows the terminal has, what the program wrote last is followed by a line
// end, and the shell's prompt starts on a line of its own below it.
TEST_F(SmallTerminal, PromptStartsOnALineOfItsOwnAtEveryHeight) {
    for (int rows = 10; rows <= 30; ++rows) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        {
            PtySession s;
            runCreator(s, {80, rows});
            EXPECT_TRUE(promptOnALineOfItsOwn(s));
        }
        {
            PtySession s;
            ASSERT_TRUE(startViewer(s, {80, rows}));
            s.sendBytes("q");
            EXPECT_EQ(s.waitForExit(), 0);
            EXPECT_TRUE(promptOnALineOfItsOwn(s));
        }
    }
}

// The viewer's form is its file's: every page of it in the form its widest row needs (a
// page of a slot another program holds, whose marker ends in column 50), so paging from a
// short name to the longest never changes it. In the text form the longest name's row,
// 47 columns, is broken only where the terminal is narrower.
TEST_F(SmallTerminal, ViewerKeepsOneFormWhilePaging) {
    writeFileBytes(dataPath(), recordBytes(Raider{"zero", "none", 1, 0, 0, 0, 0, 0, 0, 0, 0}) +
                                   recordBytes(Raider{"Vex", "Shade", 42, 1, 2, 3, 4, 5, 6, 7, 1}) +
                                   recordBytes(Raider{"Corsair Of The Regent Sea", "Blood Moon",
                                                      913, 16235, -200, 3, 620, -15, 24, -11, 2}));
    for (const int columns : {46, 49, 50}) {
        SCOPED_TRACE(std::to_string(columns) + " columns");
        const bool screen = columns == 50;
        PtySession s;
        ASSERT_TRUE(s.start(programPath("viewer"), options({columns, 25})));
        ASSERT_TRUE(waitForPrompt(s));
        ASSERT_TRUE(s.waitUntil([&] { return s.findText("Vex").has_value(); }));
        // The banner in its colours: the screen, not text.
        EXPECT_EQ(s.cell(2, 2).bg == paletteToAnsi(1), screen) << s.dump();
        const size_t before = s.rawOutput().size();
        s.sendBytes("+");
        ASSERT_TRUE(s.waitUntil([&] { return s.findText("Regent").has_value(); }));
        ASSERT_TRUE(waitForPrompt(s));
        EXPECT_EQ(s.cell(2, 2).bg == paletteToAnsi(1), screen) << s.dump();
        const std::vector<std::string> lines = shownLines(s.rawOutput().substr(before), columns);
        const std::string nameRow = "    Vornakil Name.. : Corsair Of The Regent Sea";
        if (screen) {
            EXPECT_EQ(s.rowText(10), nameRow);
        } else if (columns >= static_cast<int>(nameRow.size())) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), nameRow), lines.end())
                << numbered(lines);
        } else {
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "    Vornakil Name.. : Corsair Of The Regent"),
                      lines.end())
                << numbered(lines);
            EXPECT_NE(std::find(lines.begin(), lines.end(), spaces(22) + "Sea"), lines.end())
                << numbered(lines);
        }
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
    }
}

// The file's highest slot, 32,766 of 32,766, makes the record number's row 40 wide: at 40
// columns it is one line, at 39 the last number goes whole to a line of its own.
TEST_F(SmallTerminal, TheHighestSlotsNumberIsNeverCut) {
    std::string file = recordBytes(Raider{"zero", "none", 1, 0, 0, 0, 0, 0, 0, 0, 0});
    const std::string raider = recordBytes(Raider{"Vex", "Shade", 42, 1, 2, 3, 4, 5, 6, 7, 1});
    for (int slot = 1; slot <= 32766; ++slot)
        file += raider;
    struct Case {
        int columns;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {40, {"      Vornakil Record No. 32766 of 32766"}},
        {39, {"      Vornakil Record No. 32766 of", "        32766"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns");
        writeFileBytes(dataPath(), file);
        PtySession s;
        ASSERT_TRUE(s.start(programPath("viewer"), options({c.columns, 25})));
        ASSERT_TRUE(waitForPrompt(s));
        const size_t before = s.rawOutput().size();
        s.sendBytes("-");
        ASSERT_TRUE(s.waitUntil([&] { return s.findText("32766 of").has_value(); }));
        ASSERT_TRUE(waitForPrompt(s));
        const std::vector<std::string> lines = shownLines(s.rawOutput().substr(before), c.columns);
        EXPECT_NE(std::search(lines.begin(), lines.end(), c.lines.begin(), c.lines.end()),
                  lines.end())
            << numbered(lines);
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
    }
}

} // namespace
