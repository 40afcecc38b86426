// Both built programs by the locale and the terminal they are given: in the C locale an
// 8-bit terminal gets no byte above 0x7F and shows every cell as a UTF-8 terminal does,
// each glyph by its stand-in; a terminal without cursor addressing gets plain text.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "cp437_glyphs.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "render_targets.h"
#include "scratch_dir.h"

namespace {

// Names whose UTF-8 glyphs hold bytes an 8-bit terminal takes as C1 controls (═ E2 95 90
// is DCS, ╝ E2 95 9D is OSC, ║ E2 95 91, ╗ E2 95 97), and raw controls.
const std::string hostileNames[] = {
    "\xCD\xCD\xBCrm -rf ~\xBC\xCD",
    "\x1b]0;owned\x07\x1b[2J\x9b"
    "31m",
    "\xBA\xBB\xC9\x90\x9d\x9c\x8f",
};

std::string raiderFile() {
    std::string bytes = recordBytes(Raider{"slot zero", "none", 1, 0, 0, 0, 0, 0, 0, 0, 0});
    for (const std::string& name : hostileNames)
        bytes += recordBytes(Raider{name, "Ship \x82\xB0\xDB", 100, 5, 6, 7, 8, -15, 3, 0, 2});
    return bytes;
}

struct Shown {
    std::string raw;
    std::vector<std::vector<TermCell>> cells; // the final screen, rows of columns
};

std::vector<std::vector<TermCell>> cellsOf(const PtySession& s) {
    std::vector<std::vector<TermCell>> rows;
    for (int r = 1; r <= 25; ++r) {
        rows.emplace_back();
        for (int c = 1; c <= 80; ++c)
            rows.back().push_back(s.cell(c, r));
    }
    return rows;
}

class LocaleRun : public testing::Test {
  protected:
    ScratchDir dir;

    void SetUp() override { writeFileBytes(dir.file("VORNAKIL.DAT"), raiderFile()); }

    PtyOptions options(const std::string& lang, const std::string& term, bool utf8) const {
        PtyOptions o;
        o.workDir = dir.path;
        o.utf8 = utf8;
        o.env = {"LANG=" + lang, "TERM=" + term, "HOME=" + dir.path};
        return o;
    }

    // The creator to its end.
    Shown runCreator(const PtyOptions& o) {
        PtySession s;
        EXPECT_TRUE(s.start(programPath("creator"), o));
        EXPECT_EQ(s.waitForExit(), 0);
        return {s.rawOutput(), cellsOf(s)};
    }

    // The viewer's pages from slot 1 on: each page, "+" after it, and "q" on the last.
    std::vector<Shown> runViewer(const PtyOptions& o, int pages) {
        PtySession s;
        EXPECT_TRUE(s.start(programPath("viewer"), o));
        std::vector<Shown> shown;
        for (int page = 1; page <= pages; ++page) {
            const std::string number = "Vornakil Record No. " + std::to_string(page) + " of ";
            // The whole page: its number, the prompt and the cursor after it.
            EXPECT_TRUE(s.waitUntil([&] {
                return s.findText(number, 8) && s.findText("Enter Command", 22) &&
                       s.cursor() == TermPos{31, 22};
            }));
            EXPECT_TRUE(s.waitForRaw());
            shown.push_back({s.rawOutput(), cellsOf(s)});
            s.sendBytes(page == pages ? "q" : "+");
        }
        EXPECT_EQ(s.waitForExit(), 0);
        return shown;
    }
};

// What an ASCII terminal with DEC line drawing shows for a UTF-8 terminal's glyph.
char32_t standIn(char32_t utf8Glyph) {
    static const std::map<char32_t, uint8_t> byteOf = [] {
        std::map<char32_t, uint8_t> m;
        for (int b = 255; b >= 0; --b)
            m[cp437Glyphs[b]] = static_cast<uint8_t>(b);
        return m;
    }();
    const auto it = byteOf.find(utf8Glyph);
    if (it == byteOf.end())
        return utf8Glyph;
    return shownGlyph(it->second, withCodeset(xtermTarget(), Codeset::ascii));
}

// Every cell as the UTF-8 run shows it, by its stand-in. Where `randomText` holds, the two
// runs hold different random values: where the UTF-8 run shows printable ASCII, any
// printable ASCII will do.
testing::AssertionResult sameCellsByStandIn(const Shown& utf8, const Shown& eightBit,
                                            bool randomText = false) {
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            const TermCell& u = utf8.cells[r][c];
            const TermCell& e = eightBit.cells[r][c];
            const bool ascii = u.ch >= U' ' && u.ch < 0x7F;
            const bool glyphOk =
                randomText && ascii ? e.ch >= U' ' && e.ch < 0x7F : e.ch == standIn(u.ch);
            const bool blank = u.ch == U' ' || (randomText && e.ch == U' ');
            if (!glyphOk || (!blank && e.fg != u.fg) || e.bg != u.bg || e.blink != u.blink)
                return testing::AssertionFailure()
                       << "row " << r + 1 << " column " << c + 1 << ": U+" << std::hex
                       << static_cast<uint32_t>(e.ch) << " where UTF-8 shows U+"
                       << static_cast<uint32_t>(u.ch) << std::dec << ", colours " << e.fg << " on "
                       << e.bg << " against " << u.fg << " on " << u.bg;
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult onlyAscii(const std::string& raw) {
    for (size_t i = 0; i < raw.size(); ++i)
        if (static_cast<unsigned char>(raw[i]) >= 0x80)
            return testing::AssertionFailure()
                   << "byte " << int(static_cast<unsigned char>(raw[i])) << " at " << i;
    return testing::AssertionSuccess();
}

TEST_F(LocaleRun, ViewerInTheCLocaleShowsEveryCellByItsStandInAndSendsNoC1) {
    for (const char* term : {"xterm-256color", "screen-256color", "linux", "vt100"}) {
        SCOPED_TRACE(term);
        const std::vector<Shown> utf8 = runViewer(options("C.UTF-8", term, true), 3);
        const std::vector<Shown> eightBit = runViewer(options("C", term, false), 3);
        ASSERT_EQ(utf8.size(), eightBit.size());
        for (size_t page = 0; page < utf8.size(); ++page)
            EXPECT_TRUE(sameCellsByStandIn(utf8[page], eightBit[page])) << "page " << page + 1;
        EXPECT_TRUE(onlyAscii(eightBit.back().raw));
    }
}

TEST_F(LocaleRun, CreatorInTheCLocaleShowsEveryCellByItsStandInAndSendsNoC1) {
    for (const char* term : {"xterm-256color", "tmux-256color"}) {
        SCOPED_TRACE(term);
        writeFileBytes(dir.file("VORNAKIL.DAT"), raiderFile());
        const Shown utf8 = runCreator(options("C.UTF-8", term, true));
        writeFileBytes(dir.file("VORNAKIL.DAT"), raiderFile());
        const Shown eightBit = runCreator(options("POSIX", term, false));
        // Each run makes its own raider: the values differ, the screen's make-up does not.
        EXPECT_TRUE(sameCellsByStandIn(utf8, eightBit, true));
        EXPECT_TRUE(onlyAscii(eightBit.raw));
    }
}

TEST_F(LocaleRun, LatinOneLocaleSendsOnlyItsOwnLettersAboveAscii) {
    const std::vector<Shown> shown = runViewer(options("C.ISO-8859-1", "xterm", false), 3);
    for (char ch : shown.back().raw)
        EXPECT_FALSE(static_cast<unsigned char>(ch) >= 0x80 &&
                     static_cast<unsigned char>(ch) < 0xA0)
            << int(static_cast<unsigned char>(ch));
    // é of the ship's name as Latin-1's own byte.
    EXPECT_NE(shown.back().raw.find("Ship \xE9##"), std::string::npos);
}

TEST_F(LocaleRun, DumbTerminalGetsEachPageAsPlainText) {
    for (const char* term : {"dumb", "vt52"}) {
        SCOPED_TRACE(term);
        PtyOptions o = options("C.UTF-8", term, true);
        PtySession s;
        ASSERT_TRUE(s.start(programPath("viewer"), o));
        ASSERT_TRUE(
            s.waitUntil([&] { return s.rawOutput().find("[+ - Q]") != std::string::npos; }));
        ASSERT_TRUE(s.waitForRaw()) << "keys are still read raw";
        s.sendBytes("+");
        ASSERT_TRUE(s.waitUntil(
            [&] { return s.rawOutput().find("Record No. 2 of 3") != std::string::npos; }));
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
        const std::string& raw = s.rawOutput();
        EXPECT_EQ(raw.find('\x1b'), std::string::npos) << "no escape sequence at all";
        EXPECT_NE(raw.find("\u2554\u2550\u2550"), std::string::npos) << "the locale's glyphs";
        EXPECT_NE(raw.find("Record No. 1 of 3"), std::string::npos);
        // The last page once more, with the "Q" typed.
        EXPECT_NE(raw.find("Enter Command - [+ - Q] Q\r\n"), std::string::npos);
    }
}

TEST_F(LocaleRun, DumbTerminalGetsTheCreatorsScreenOnce) {
    PtySession s;
    ASSERT_TRUE(s.start(programPath("creator"), options("C", "dumb", true)));
    EXPECT_EQ(s.waitForExit(), 0);
    const std::string& raw = s.rawOutput();
    EXPECT_EQ(raw.find('\x1b'), std::string::npos);
    const size_t name = raw.find("Kaldo The Hunter");
    ASSERT_NE(name, std::string::npos);
    EXPECT_EQ(raw.find("Kaldo The Hunter", name + 1), std::string::npos) << "written once";
    EXPECT_TRUE(onlyAscii(raw));
}

// Without the terminfo library (here a file of that name that is no library, found first),
// a terminal is drawn as one the system has no description of: ECMA-48, every cell.
TEST_F(LocaleRun, WithoutTheTerminfoLibraryOutputIsAsForAnUnknownTerminal) {
    const std::string lib = dir.file("lib");
    ASSERT_EQ(mkdir(lib.c_str(), 0755), 0);
    writeFileBytes(lib + "/libtinfo.so.6", "");
    PtyOptions without = options("C.UTF-8", "xterm-256color", true);
    without.env.push_back("LD_LIBRARY_PATH=" + lib);
    const std::vector<Shown> shown = runViewer(without, 2);
    const std::vector<Shown> unknown = runViewer(options("C.UTF-8", "no-such-terminal", true), 2);
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(shown[0].raw.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_EQ(shown[1].raw, unknown[1].raw);
    EXPECT_EQ(shown[1].cells, unknown[1].cells);
}

} // namespace
