// The Windows programs in a console window that draws its own cells (Wine's, under a
// virtual X server): the screen goes through the console's cells, and the cells read back
// from the console are the screen the same run shows on a terminal, colours included. The
// same for a build that finds no virtual-terminal mode anywhere, as on Windows 7. Skipped
// for the other builds' programs and without a virtual X server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "creator_rows.h"
#include "plain_run.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "scratch_dir.h"
#include "screen_text.h"
#include "viewer_rows.h"

namespace fs = std::filesystem;
using std::chrono::milliseconds;

namespace {

constexpr int rows = 25;
constexpr int columns = 80;

// One screen as the console's cells hold it.
struct ConsoleScreen {
    std::u32string text[rows];
    int attributes[rows][columns]{};
    TermPos cursor;
    bool running = false; // the program had not ended when the cells were read
};

struct WindowRun {
    std::vector<ConsoleScreen> screens;
    int attributesBefore = -1;
    int attributesAfter = -1;
    int status = -1;
    std::string failure; // why the run or its record could not be read
    // The console's window at the end, in its buffer's cells, and the buffer's size.
    int windowLeft = -1, windowTop = -1, windowRight = -1, windowBottom = -1;
    int bufferColumns = -1, bufferRows = -1;
};

std::u32string fromUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n && i + static_cast<size_t>(k) < s.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out += c;
        i += static_cast<size_t>(n);
    }
    return out;
}

WindowRun readRecord(const std::string& path) {
    WindowRun run;
    std::ifstream in(path);
    if (!in) {
        run.failure = "no record of the console's cells was written";
        return run;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line == "screen") {
            ConsoleScreen s;
            for (std::u32string& text : s.text) {
                std::getline(in, line);
                text = fromUtf8(line);
            }
            for (auto& row : s.attributes) {
                std::getline(in, line);
                for (int column = 0; column < columns && 2 * column + 1 < int(line.size());
                     ++column)
                    row[column] =
                        std::stoi(line.substr(2 * static_cast<size_t>(column), 2), nullptr, 16);
            }
            std::getline(in, line);
            std::istringstream(line.substr(line.find(' ') + 1)) >> s.cursor.column >> s.cursor.row;
            std::getline(in, line);
            s.running = line == "running 1";
            run.screens.push_back(s);
        } else if (line.starts_with("attributes ")) {
            std::istringstream words(line.substr(11));
            words >> std::hex >> run.attributesBefore >> run.attributesAfter;
        } else if (line.starts_with("status ")) {
            run.status = std::stoi(line.substr(7));
        } else if (line.starts_with("window ")) {
            std::string word;
            std::istringstream(line.substr(7)) >> run.windowLeft >> run.windowTop >>
                run.windowRight >> run.windowBottom >> word >> run.bufferColumns >> run.bufferRows;
        }
    }
    return run;
}

bool windowsPrograms() {
    const std::optional<std::string> bytes = readFileBytes(programPath("creator"));
    return bytes && bytes->starts_with("MZ");
}

// Wine's programs of one prefix share its desktop, which draws on the display the first of
// them found: the window runs have a prefix of their own, one run at a time, each on its
// own display and ended with the prefix's server.
std::string windowPrefix() {
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    return (prefix != nullptr ? std::string(prefix)
                              : std::string(home != nullptr ? home : "/tmp") + "/.wine") +
           "-window";
}

struct PrefixLock {
    PrefixLock() : fd(open((windowPrefix() + ".lock").c_str(), O_CREAT | O_RDWR, 0644)) {
        if (fd >= 0)
            flock(fd, LOCK_EX);
    }
    ~PrefixLock() {
        if (fd >= 0)
            close(fd);
    }
    PrefixLock(const PrefixLock&) = delete;
    PrefixLock& operator=(const PrefixLock&) = delete;
    int fd;
};

// The two builds whose programs are tried: the programs themselves, which find Wine's
// window takes no codes it would draw, and the build that takes no virtual-terminal mode.
std::string programIn(const std::string& build, const std::string& name) {
    return build.empty() ? programPath(name) + ".exe" : programPath(build + "/" + name + ".exe");
}

class WindowsConsoleWindow : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (!windowsPrograms())
            GTEST_SKIP() << "the programs under test are not Windows programs";
        if (!fs::exists("/usr/bin/xvfb-run") || !fs::exists("/usr/bin/Xvfb") ||
            !fs::exists("/usr/bin/xauth"))
            GTEST_SKIP() << "no virtual X server (Debian: xvfb, xauth)";
    }

    std::string build() const { return GetParam(); }

    // The program in Wine's console window, its cells read back by console_screen: run
    // by console_screen in the window's console, or alone in a window of its own, with
    // console_screen attached to its console.
    // window: the console window's size, columns and rows, as Wine takes it for a new
    // console from HKCU\\Console\\WindowSize; {0, 0} leaves the prefix's own.
    // buffer: the screen buffer's size, from HKCU\\Console\\ScreenBufferSize; {0, 0} leaves
    // the prefix's own.
    WindowRun runInWindow(const std::string& program, const std::string& keys, bool alone = false,
                          std::pair<int, int> window = {0, 0},
                          std::pair<int, int> buffer = {0, 0}) {
        const std::string record = scratch.file("cells.txt");
        fs::remove(record);
        PlainOptions o;
        o.workDir = scratch.path;
        o.env = {"WINEPREFIX=" + windowPrefix()};
        // A display of its own, the first free one from a number of the test's own, so that
        // tests running side by side do not try the same.
        o.args = {"-a", "-n", std::to_string(200 + getpid() % 700), "-s", "-screen 0 1024x768x24"};
        std::string wine;
        for (const std::string& word : programLauncher())
            wine += "'" + word + "' ";
        const std::string shown = programPath("console_screen.exe");
        const std::string typed = "'" + (keys.empty() ? std::string("-") : keys) + "'";
        const std::string launcher = programLauncher().empty() ? "" : programLauncher()[0];
        const std::string server = " ; '" + launcher.substr(0, launcher.rfind('/') + 1) +
                                   "wineserver' -k; '" +
                                   launcher.substr(0, launcher.rfind('/') + 1) + "wineserver' -w";
        auto sizeValue = [&](const char* name, std::pair<int, int> size) {
            if (size.first <= 0)
                return wine + "reg delete 'HKCU\\Console' /v " + name + " /f >/dev/null 2>&1; ";
            const unsigned value =
                static_cast<unsigned>(size.second) << 16 | static_cast<unsigned>(size.first);
            return wine + "reg add 'HKCU\\Console' /v " + name + " /t REG_DWORD /d " +
                   std::to_string(value) + " /f >/dev/null 2>&1; ";
        };
        const std::string sized =
            sizeValue("WindowSize", window) + sizeValue("ScreenBufferSize", buffer);
        if (alone) {
            // Found by a name no other test's program has: Wine's processes of one prefix
            // all see one another.
            const std::string name = program + "-" + std::to_string(getpid()) + ".exe";
            fs::copy_file(programIn(build(), program), scratch.file(name),
                          fs::copy_options::overwrite_existing);
            o.args.insert(o.args.end(), {"sh", "-c",
                                         sized + wine + "wineconsole '" + scratch.file(name) +
                                             "' & " + wine + "'" + shown + "' --attach '" + record +
                                             "' " + typed + " " + name + "; wait" + server});
        } else {
            o.args.insert(o.args.end(),
                          {"sh", "-c",
                           sized + wine + "wineconsole '" + shown + "' '" + record + "' " + typed +
                               " '" + programIn(build(), program) + "'" + server});
        }
        const PrefixLock lock;
        const PlainResult r = runPlain("/usr/bin/xvfb-run", o, milliseconds(90000));
        WindowRun run = readRecord(record);
        if (!r.started || r.hung)
            run.failure = "wineconsole did not run to its end: " + r.err;
        else if (run.failure.empty() && run.screens.size() != keys.size() + 1)
            run.failure = "the cells were read " + std::to_string(run.screens.size()) + " times";
        if (!run.failure.empty())
            run.failure += "\n" + r.out + r.err;
        return run;
    }

    ScratchDir scratch;
};

// The cells against the terminal's, row by row: the glyph of every cell, the background of
// every cell and the foreground of every one that is not blank (a terminal need not be
// sent one for a blank). A console cell cannot blink: blinking shows steady.
testing::AssertionResult sameScreen(const ConsoleScreen& cells, const PtySession& s,
                                    const std::vector<int>& skippedRows = {}) {
    for (int row = 1; row <= rows; ++row) {
        if (std::find(skippedRows.begin(), skippedRows.end(), row) != skippedRows.end())
            continue;
        for (int column = 1; column <= columns; ++column) {
            const TermCell t = s.cell(column, row);
            const char32_t ch = cells.text[row - 1].size() >= size_t(column)
                                    ? cells.text[row - 1][size_t(column - 1)]
                                    : U'?';
            const int a = cells.attributes[row - 1][column - 1];
            const int fg = t.fg == colourDefault ? 7 : ansiToPalette(t.fg);
            const int bg = t.bg == colourDefault ? 0 : ansiToPalette(t.bg);
            if (ch != t.ch || (a >> 4 & 7) != bg || (t.ch != U' ' && (a & 15) != fg)) {
                std::ostringstream why;
                why << "row " << row << " column " << column << ": the console holds U+" << std::hex
                    << uint32_t(ch) << std::dec << " in " << (a & 15) << " on " << (a >> 4 & 7)
                    << ", the terminal shows U+" << std::hex << uint32_t(t.ch) << std::dec << " in "
                    << fg << " on " << bg << "\n";
                return testing::AssertionFailure() << why.str() << s.dump();
            }
        }
    }
    return testing::AssertionSuccess();
}

const std::string threeRaiders =
    recordBytes(Raider{}) +
    recordBytes(Raider{"Grak", "Hulk", 17, 5000, -200, 3, 456, -15, 24, -11, 2}) +
    recordBytes(Raider{"Vex", "Shade", 42, 1, 2, 3, 4, 5, 6, 7, 9});

TEST_P(WindowsConsoleWindow, ViewerPagesAreTheTerminalsCellByCell) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders);
    const WindowRun run = runInWindow("viewer", "+q");
    ASSERT_TRUE(run.failure.empty()) << run.failure;

    PtySession s;
    PtyOptions o;
    o.workDir = scratch.path;
    ASSERT_TRUE(s.start(programIn(build(), "viewer"), o));
    ASSERT_TRUE(s.waitForText(recordRow(1, 2), 8));
    ASSERT_TRUE(s.waitForRaw());
    ASSERT_TRUE(s.waitUntil(
        [&] {
            return s.cursor() == TermPos{31, 22};
        },
        milliseconds(3000), "the prompt's cursor"));
    EXPECT_TRUE(sameScreen(run.screens[0], s)) << "the first page";
    EXPECT_EQ(run.screens[0].cursor, (TermPos{31, 22}));
    s.sendBytes("+");
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(10) == nameRow("Vex"); }, milliseconds(3000),
                            "slot 2's page"));
    ASSERT_TRUE(s.waitUntil(
        [&] {
            return s.cursor() == TermPos{31, 22};
        },
        milliseconds(3000), "the prompt's cursor"));
    EXPECT_TRUE(sameScreen(run.screens[1], s)) << "the page after +";
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_TRUE(sameScreen(run.screens[2], s, {23, 24, 25})) << "the screen left at the end";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.attributesAfter, run.attributesBefore) << "the console's own colours";
}

TEST_P(WindowsConsoleWindow, CreatorWithoutTheFileIsTheTerminalsCellByCell) {
    const WindowRun run = runInWindow("creator", "");
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    PtySession s;
    PtyOptions o;
    o.workDir = scratch.path;
    ASSERT_TRUE(s.start(programIn(build(), "creator"), o));
    EXPECT_EQ(s.waitForExit(), 1);
    EXPECT_TRUE(sameScreen(run.screens.back(), s, {24, 25}));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.attributesAfter, run.attributesBefore) << "the console's own colours";
}

// The statistics are the new raider's, different each run: the rows that hold them are
// compared by what the file holds afterwards, the others cell by cell.
TEST_P(WindowsConsoleWindow, CreatorStatisticsAreTheTerminalsAndTheFilesRaider) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders);
    const WindowRun run = runInWindow("creator", "");
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_EQ(run.status, 0);
    const VornakilRecord r = recordInSlot(*readFileBytes(scratch.file("VORNAKIL.DAT")), 1);
    const ConsoleScreen& cells = run.screens.back();
    auto rowText = [&](int row) {
        std::string text;
        for (char32_t c : cells.text[row - 1])
            text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    };
    EXPECT_NE(rowText(17).find("Present Sector Location Is " + std::to_string(r.location) + " "),
              std::string::npos)
        << rowText(17);
    EXPECT_NE(rowText(17).find("Current Sector Heading Is " + std::to_string(r.destination)),
              std::string::npos)
        << rowText(17);
    for (int column = 7; column <= 40; ++column)
        EXPECT_EQ(cells.attributes[16][column - 1], 0x04) << "row 17, column " << column;

    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders);
    PtySession s;
    PtyOptions o;
    o.workDir = scratch.path;
    ASSERT_TRUE(s.start(programIn(build(), "creator"), o));
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_TRUE(sameScreen(cells, s, {11, 13, 14, 15, 17, 24, 25}));
    EXPECT_EQ(run.attributesAfter, run.attributesBefore) << "the console's own colours";
}

bool asksForAKey(const ConsoleScreen& cells) {
    for (const std::u32string& row : cells.text)
        if (row.find(U"Press any key to close this window.") != std::u32string::npos)
            return true;
    return false;
}

// Started from a console others share (cmd, PowerShell): the run ends as on a terminal.
TEST_P(WindowsConsoleWindow, InASharedConsoleTheRunEndsWithoutAskingForAKey) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders);
    for (const char* program : {"viewer", "creator"}) {
        SCOPED_TRACE(program);
        const WindowRun run = runInWindow(program, program == std::string("viewer") ? "q" : "");
        ASSERT_TRUE(run.failure.empty()) << run.failure;
        EXPECT_FALSE(run.screens.back().running);
        EXPECT_FALSE(asksForAKey(run.screens.back()));
        EXPECT_EQ(run.status, 0);
    }
}

// Started from Explorer, the program's console is its own: the final screen stays until a
// key is pressed, and the run then ends with its status.
TEST_P(WindowsConsoleWindow, AloneInItsConsoleTheRunAsksForAKeyBeforeItEnds) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders);
    struct Case {
        const char* program;
        const char* keys; // the last one answers the question
        int status;
    };
    const Case cases[] = {{"viewer", "q ", 0}, {"creator", "x", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const WindowRun run = runInWindow(c.program, c.keys, true);
        ASSERT_TRUE(run.failure.empty()) << run.failure;
        const ConsoleScreen& asking = run.screens[run.screens.size() - 2];
        EXPECT_TRUE(asking.running) << "the program did not wait";
        EXPECT_TRUE(asksForAKey(asking));
        EXPECT_FALSE(run.screens.back().running) << "the key did not end the run";
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.attributesAfter, run.attributesBefore) << "the console's own colours";
    }
    // Without the data file the creator ends with status 1 after the same question.
    fs::remove(scratch.file("VORNAKIL.DAT"));
    const WindowRun run = runInWindow("creator", "x", true);
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_TRUE(run.screens[0].running && asksForAKey(run.screens[0]));
    EXPECT_EQ(run.status, 1);
}

// Ctrl-C as the console's control event, sent by another program in the console (the
// window's Ctrl-C key gives the same): the run ends with status 255 at once, "^C" after
// the prompt, the console's colours as they were. Wine turns Ctrl-Break into a signal no
// control handler sees, and sends no event from a program that attached itself to the
// console later, so neither can be tried here; the programs take Ctrl-Break as Ctrl-C.
TEST_P(WindowsConsoleWindow, CtrlCEndsTheRunWith255AndGivesTheConsoleBack) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders);
    const WindowRun run = runInWindow("viewer", "@");
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_FALSE(run.screens.back().running);
    EXPECT_EQ(run.status, 255);
    const std::u32string& prompt = run.screens.back().text[21];
    EXPECT_EQ(prompt.substr(0, 32), U"      Enter Command - [+ - Q] ^C") << "row 22";
    EXPECT_FALSE(asksForAKey(run.screens.back()));
    EXPECT_EQ(run.attributesAfter, run.attributesBefore) << "the console's own colours";
}

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A window narrower than the page: the page as text in the console's cells, one glyph a
// cell (never UTF-8 bytes shown as code page 437), each row broken at a blank to the
// window's width, the long name's last word under the value.
TEST_P(WindowsConsoleWindow, ASmallWindowShowsThePageAsTextOneGlyphACell) {
    writeFileBytes(scratch.file("VORNAKIL.DAT"),
                   recordBytes(Raider{}) +
                       recordBytes(Raider{"Corsair Of The Regent Sea", "Blood Moon", 913, 16235,
                                          -200, 3, 620, -15, 24, -11, 2}));
    const WindowRun run = runInWindow("viewer", "q", false, {46, 25});
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    std::vector<std::string> expected = viewerBannerRows();
    expected.insert(expected.end(), {
                                        "      Vornakil Record No. 1 of 1",
                                        "",
                                        "    Vornakil Name.. : Corsair Of The Regent",
                                        "                      Sea",
                                        "    Ship's Name.... : Blood Moon",
                                        "    Location....... : 913",
                                        "    Fighters....... : 16235",
                                        "    Shields........ : -200",
                                        "    Corbomite...... : 3",
                                        "    Destination.... : 620",
                                        "    #1 Grudge...... : -15",
                                        "    #2 Grudge...... : 24",
                                        "    #3 Grudge...... : -11",
                                        "    Attitude....... : 2 - Bloodhunt!",
                                        "",
                                        "      Enter Command - [+ - Q]",
                                    });
    const ConsoleScreen& page = run.screens[0];
    for (size_t row = 0; row < expected.size(); ++row) {
        std::u32string text = page.text[row];
        text.erase(text.find_last_not_of(U' ') + 1);
        EXPECT_EQ(utf8(text), expected[row]) << "row " << row + 1;
    }
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.attributesAfter, run.attributesBefore) << "the console's own colours";
}

const std::string creatorBanner[] = {
    spaces(20) + "\u2554" + repeated(37, "\u2550") + "\u2557",
    spaces(20) + "\u2551   The Invincible Vornakil Creator   \u2551",
    spaces(20) + "\u255F" + repeated(37, "\u2500") + "\u2562",
    spaces(20) + "\u2551" + spaces(15) + "Wibbix!" + spaces(15) + "\u2551",
    spaces(20) + "\u255F" + repeated(37, "\u2500") + "\u2562",
    spaces(20) + "\u2551   Forged for the keeper of sectors  \u2551",
    spaces(20) + "\u255A" + repeated(37, "\u2550") + "\u255D",
};

// The creator's statistics screen for the raider it wrote as the text form's lines, in a
// window of 80 columns (the screen's rows) or of 70 (broken at blanks; the footer box's
// edges, words longer than the window, cut at its edge).
std::vector<std::string> statisticsLines(const VornakilRecord& r, int width) {
    std::vector<std::string> lines(std::begin(creatorBanner), std::end(creatorBanner));
    const std::string attitude(creatorAttitudeWords[r.attitude]);
    const std::string counts[] = {"Fighters on Hand.... : " + numberText(r.fighters, 5, true),
                                  "Total Shields....... : " + numberText(r.shields, 6, true),
                                  "Corbomite Level..... : " + numberText(r.corbomite, 6, false)};
    const int16_t grudges[] = {r.grudge1, r.grudge2, r.grudge3};
    if (width == 80) {
        lines.insert(
            lines.end(),
            {"", spaces(8) + "Current Statistics For The Invincible Vornakil Kaldo The Hunter", "",
             upTo(spaces(4) + "He Is Flying The Taurean Nite Mare", 42) +
                 "His General Attitude Is " + attitude,
             ""});
        for (int k = 0; k < 3; ++k)
            lines.push_back(upTo(spaces(7) + counts[k], 44) + " #" + std::to_string(k + 1) +
                            " Grudge...... : " + grudgeText(grudges[k]));
        lines.insert(
            lines.end(),
            {"",
             upTo(spaces(6) + "Present Sector Location Is " + std::to_string(r.location), 44) +
                 "Current Sector Heading Is " + std::to_string(r.destination),
             "", "  \u250C" + repeated(73, "\u2500") + "\u2510",
             "  \u251C  The Invincible Vornakil Creator * Remakes raider 1 of "
             "VORNAKIL.DAT     \u2524",
             "  \u2514" + repeated(73, "\u2500") + "\u2518"});
        return lines;
    }
    lines.insert(lines.end(),
                 {"", spaces(8) + "Current Statistics For The Invincible Vornakil Kaldo The",
                  spaces(10) + "Hunter", "", spaces(4) + "He Is Flying The Taurean Nite Mare",
                  spaces(4) + "His General Attitude Is " + attitude, ""});
    for (int k = 0; k < 3; ++k) {
        lines.push_back(spaces(7) + counts[k]);
        lines.push_back(spaces(7) + "#" + std::to_string(k + 1) +
                        " Grudge...... : " + grudgeText(grudges[k]));
    }
    lines.insert(lines.end(),
                 {"", spaces(6) + "Present Sector Location Is " + std::to_string(r.location),
                  spaces(6) + "Current Sector Heading Is " + std::to_string(r.destination), "",
                  "\u250C" + repeated(69, "\u2500"), repeated(4, "\u2500") + "\u2510",
                  "  \u251C  The Invincible Vornakil Creator * Remakes raider 1 of",
                  "    VORNAKIL.DAT     \u2524", "\u2514" + repeated(69, "\u2500"),
                  repeated(4, "\u2500") + "\u2518"});
    return lines;
}

// The window's rows against the lines it should show from its top, then blank rows to
// the 25th read; the cursor in column 1 of the row below the last line; every glyph in the
// console's own colours; the window still of its size.
testing::AssertionResult showsLines(const WindowRun& run, const std::vector<std::string>& lines,
                                    std::pair<int, int> window) {
    const ConsoleScreen& cells = run.screens.back();
    std::ostringstream why;
    for (int row = 1; row <= rows; ++row) {
        std::u32string text = cells.text[row - 1];
        text.erase(text.find_last_not_of(U' ') + 1);
        const std::string expected = size_t(row) <= lines.size() ? lines[size_t(row - 1)] : "";
        if (utf8(text) != expected)
            why << "row " << row << ": \"" << utf8(text) << "\", not \"" << expected << "\"\n";
        for (size_t column = 0; column < text.size(); ++column) {
            if (text[column] != U' ' && cells.attributes[row - 1][column] != run.attributesBefore) {
                why << "row " << row << " column " << column + 1 << ": colours " << std::hex
                    << cells.attributes[row - 1][column] << std::dec << "\n";
                break;
            }
        }
    }
    const TermPos cursor{1, static_cast<int>(lines.size()) + 1};
    if (cells.cursor != cursor)
        why << "the cursor in column " << cells.cursor.column << " of row " << cells.cursor.row
            << ", not column 1 of row " << cursor.row << "\n";
    if (run.windowRight - run.windowLeft + 1 != window.first ||
        run.windowBottom - run.windowTop + 1 != window.second)
        why << "the window is " << run.windowRight - run.windowLeft + 1 << "x"
            << run.windowBottom - run.windowTop + 1 << "\n";
    if (why.str().empty())
        return testing::AssertionSuccess();
    std::string shown;
    for (const std::u32string& text : cells.text)
        shown += "|" + utf8(text) + "\n";
    return testing::AssertionFailure() << why.str() << "the window shows:\n" << shown;
}

// A window smaller than the creator's statistics screen: the screen as text, in the
// console's cells one glyph a cell, each row broken at a blank to the window's width so
// that every number stands whole on one row, and the window scrolled to its end, the
// cursor on a row of its own below the last line. A buffer no larger than the window
// takes every line at its last row once it is full: a line as wide as the window wraps
// the cursor there without moving it down, and gets no blank line after it all the same.
TEST_P(WindowsConsoleWindow, CreatorStatisticsInASmallWindowAreTextOneGlyphACell) {
    struct Case {
        std::pair<int, int> window;
        std::pair<int, int> buffer; // {0, 0}: Wine's own, 80x150
        int lineColumns;            // the text form's lines are these
        int firstLineShown;         // the window scrolled up to this one
    };
    const Case cases[] = {
        {{70, 25}, {0, 0}, 70, 7},
        {{70, 25}, {70, 25}, 70, 7},
        {{80, 21}, {0, 0}, 80, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.first) + "x" + std::to_string(c.window.second) +
                     " window, buffer " + std::to_string(c.buffer.first) + "x" +
                     std::to_string(c.buffer.second));
        writeFileBytes(scratch.file("VORNAKIL.DAT"), threeRaiders);
        const WindowRun run = runInWindow("creator", "", false, c.window, c.buffer);
        ASSERT_TRUE(run.failure.empty()) << run.failure;
        EXPECT_EQ(run.status, 0);
        const VornakilRecord r = recordInSlot(*readFileBytes(scratch.file("VORNAKIL.DAT")), 1);
        ASSERT_TRUE(r.attitude >= 0 && r.attitude <= 7);
        const std::vector<std::string> lines = statisticsLines(r, c.lineColumns);
        EXPECT_TRUE(showsLines(
            run, std::vector<std::string>(lines.begin() + (c.firstLineShown - 1), lines.end()),
            c.window));
        EXPECT_EQ(run.attributesAfter, run.attributesBefore) << "the console's own colours";
    }
}

// Without the data file, in a window too narrow for the footer's box: the screen the
// alarm sounds over fits the window and goes through its cells, the last one does not,
// and its text starts at the top of the cleared window, nothing of that screen left above.
TEST_P(WindowsConsoleWindow, CreatorWithoutTheFileInASmallWindowIsTextOnTheClearedWindow) {
    const WindowRun run = runInWindow("creator", "", false, {70, 25}, {70, 25});
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_EQ(run.status, 1);
    std::vector<std::string> lines(std::begin(creatorBanner), std::end(creatorBanner));
    lines.insert(lines.end(),
                 {"", spaces(27) + "VORNAKIL.DAT  not found!",
                  spaces(27) + "------> Halting! <------", "", "\u250C" + repeated(69, "\u2500"),
                  repeated(4, "\u2500") + "\u2510",
                  " \u251C  The Invincible Vornakil Creator * Remakes raider 1 of VORNAKIL.DAT",
                  " \u2524", "\u2514" + repeated(69, "\u2500"), repeated(4, "\u2500") + "\u2518"});
    EXPECT_TRUE(showsLines(run, lines, {70, 25}));
    EXPECT_EQ(run.attributesAfter, run.attributesBefore) << "the console's own colours";
}

INSTANTIATE_TEST_SUITE_P(Builds, WindowsConsoleWindow, testing::Values("", "old_console"),
                         [](const testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param).empty() ? "Programs" : "NoVirtualTerminal";
                         });

} // namespace
