// Both programs inside real tmux and GNU screen. Users often set TERM=xterm-256color inside
// them (a line in .screenrc, a TERM carried over ssh): the screens must read the same as
// under the multiplexer's own TERM, glyph for glyph and colour for colour.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "case_name.h"
#include "plain_run.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "scratch_dir.h"
#include "viewer_rows.h"

namespace {

using namespace std::chrono_literals;

// The full path of a program on PATH; empty when there is none.
std::string onPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path && *path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string candidate = std::string(rest.substr(0, colon)) + "/" + std::string(name);
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        rest = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    }
    return "";
}

std::string shellQuoted(std::string_view s) {
    std::string q = "'";
    for (char ch : s)
        q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

enum class Mux { tmux, screen, screenInTmux };

struct MuxCase {
    const char* name;
    Mux mux;
    const char* ownTerm; // what the multiplexer sets TERM to in its windows
};

void PrintTo(const MuxCase& c, std::ostream* os) {
    *os << c.name;
}

const MuxCase muxCases[] = {
    {"tmux", Mux::tmux, "tmux-256color"},
    {"GNU screen", Mux::screen, "screen"},
    // Screen drawing on tmux: tmux's capture shows the colours screen's window holds,
    // which screen's own hardcopy leaves out.
    {"GNU screen inside tmux", Mux::screenInTmux, "screen"},
};

// A detached screen's windows are 80x24, whatever is asked.
constexpr int detachedScreenRows = 24;

// What a window shows: its rows as text, one a line, and where the multiplexer can tell
// them, the same with the colours as SGR sequences.
struct Shown {
    std::string text;
    std::string colours;
};

// One multiplexer with one window running a shell command. Its sockets, its rc file and the
// hardcopies are in a directory of the test's; whatever of it still runs at the end is
// ended, by process id.
struct MuxSession {
    Mux mux;
    std::string dir;
    std::string tmux = onPath("tmux");
    std::string screen = onPath("screen");

    MuxSession(Mux m, std::string directory) : mux(m), dir(std::move(directory)) {
        mkdir(dir.c_str(), 0700);
        mkdir(screenDir().c_str(), 0700);
        writeFileBytes(dir + "/screenrc", "startup_message off\ndefutf8 on\n");
    }
    ~MuxSession() { stop(); }
    MuxSession(const MuxSession&) = delete;
    MuxSession& operator=(const MuxSession&) = delete;

    std::string screenDir() const { return dir + "/screens"; }

    std::vector<std::string> environment() const {
        return {"TMUX_TMPDIR=" + dir,
                "SCREENDIR=" + screenDir(),
                "SYSSCREENRC=/dev/null",
                "HOME=" + dir,
                "LANG=C.UTF-8",
                "LC_ALL",
                "LC_CTYPE",
                "TMUX",
                "STY"};
    }

    PlainResult runTmux(std::vector<std::string> args) const {
        PlainOptions o;
        o.args = {"-L", "vornakil", "-f", "/dev/null"};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.env = environment();
        return runPlain(tmux, o, 10s);
    }

    PlainResult runScreen(std::vector<std::string> args) const {
        PlainOptions o;
        o.args = {"-U", "-c", dir + "/screenrc"};
        o.args.insert(o.args.end(), args.begin(), args.end());
        o.env = environment();
        return runPlain(screen, o, 10s);
    }

    testing::AssertionResult start(const std::string& command) {
        PlainResult r;
        if (mux == Mux::screen) {
            r = runScreen({"-dmS", "vornakil", "sh", "-c", command});
        } else {
            std::string windowCommand = command;
            if (mux == Mux::screenInTmux)
                windowCommand = shellQuoted(screen) + " -U -c " + shellQuoted(dir + "/screenrc") +
                                " -S vornakil sh -c " + shellQuoted(command);
            r = runTmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "run", windowCommand});
        }
        if (r.status != 0)
            return testing::AssertionFailure() << "the multiplexer did not start: " << r.err;
        return testing::AssertionSuccess();
    }

    // A hardcopy holds the low byte of each glyph: all screen keeps in it.
    std::optional<std::string> hardcopy() const {
        const std::string file = dir + "/hardcopy";
        unlink(file.c_str());
        if (runScreen({"-S", "vornakil", "-X", "hardcopy", file}).status != 0)
            return std::nullopt;
        // Written by screen's own process: whole once every row is in.
        for (auto end = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(10ms)) {
            const std::optional<std::string> text = readFileBytes(file);
            if (text && std::count(text->begin(), text->end(), '\n') >= detachedScreenRows)
                return text;
        }
        return std::nullopt;
    }

    std::optional<Shown> read() const {
        if (mux == Mux::screen) {
            const std::optional<std::string> text = hardcopy();
            if (!text)
                return std::nullopt;
            return Shown{*text, ""};
        }
        const PlainResult text = runTmux({"capture-pane", "-p", "-t", "run"});
        const PlainResult colours = runTmux({"capture-pane", "-p", "-e", "-t", "run"});
        if (text.status != 0 || colours.status != 0)
            return std::nullopt;
        return Shown{text.out, colours.out};
    }

    // What the window shows once it holds `text`; nothing when it has not within the time.
    std::optional<Shown> waitFor(std::string_view text, std::chrono::milliseconds timeout = 10s) {
        for (auto end = std::chrono::steady_clock::now() + timeout;
             std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
            std::optional<Shown> shown = read();
            if (shown && shown->text.find(text) != std::string::npos)
                return shown;
        }
        return std::nullopt;
    }

    void type(const std::string& keys) const {
        if (mux == Mux::screen)
            runScreen({"-S", "vornakil", "-X", "stuff", keys});
        else
            runTmux({"send-keys", "-t", "run", "-l", keys});
    }

    // Screen's server processes by the names of their sockets, "PID.vornakil".
    std::vector<pid_t> screenServers() const {
        std::vector<pid_t> pids;
        if (DIR* d = opendir(screenDir().c_str())) {
            while (const dirent* e = readdir(d))
                if (const int pid = std::atoi(e->d_name); pid > 0)
                    pids.push_back(pid);
            closedir(d);
        }
        return pids;
    }

    void stop() {
        if (mux != Mux::tmux && !screen.empty()) {
            const std::vector<pid_t> servers = screenServers();
            runScreen({"-S", "vornakil", "-X", "quit"});
            for (pid_t pid : servers)
                endProcess(pid);
        }
        if (mux != Mux::screen && !tmux.empty()) {
            const PlainResult r = runTmux({"display-message", "-p", "-t", "run", "#{pid}"});
            const pid_t server = r.status == 0 ? std::atoi(r.out.c_str()) : 0;
            runTmux({"kill-server"});
            if (server > 0)
                endProcess(server);
        }
    }

    // Waits a second for a server told to quit, then kills it.
    static void endProcess(pid_t pid) {
        for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i)
            std::this_thread::sleep_for(10ms);
        if (kill(pid, 0) == 0)
            kill(pid, SIGKILL);
    }
};

const std::string endMark = "[run ended 0]";

// Slot 1's values are longer than slot 2's, so a page drawn over the one before shows
// what was left of it.
std::string raiderFile() {
    return recordBytes(Raider{"slot zero", "none", 1, 0, 0, 0, 0, 0, 0, 0, 0}) +
           recordBytes(Raider{"Kaldo The Hunter", "The Taurean Nite Mare", 412, 11965, 2400, 116,
                              815, 23, 13, 7, 1}) +
           recordBytes(Raider{"Ann", "Bo", 17, 5, 6, 7, 8, -15, 3, 0, 0}) +
           recordBytes(Raider{"Third", "Ship", 99, 1, 1, 1, 1, 1, 1, 1, 2});
}

// The rows from first to last (1-based) of a window's lines.
std::string rowsOf(const std::string& lines, int first, int last) {
    std::istringstream in(lines);
    std::string line, out;
    for (int row = 1; std::getline(in, line) && row <= last; ++row)
        if (row >= first)
            out += line + "\n";
    return out;
}

std::string rowOf(const std::string& lines, int row) {
    std::string r = rowsOf(lines, row, row);
    return r.empty() ? r : r.substr(0, r.size() - 1);
}

// A row as the multiplexer gives it back: screen's hardcopy keeps the low byte of each
// code point, tmux the UTF-8.
std::string asRead(Mux mux, std::u32string_view row) {
    std::string out;
    for (char32_t cp : row) {
        if (mux == Mux::screen) {
            out += static_cast<char>(cp & 0xFF);
        } else if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u32string repeated(char32_t cp, int n) {
    return std::u32string(static_cast<size_t>(n), cp);
}

// A cell of tmux's capture with its colours (-e): a colour is an ANSI index, -1 the
// terminal's own.
struct CapturedCell {
    char32_t ch = U' ';
    int fg = -1;
    int bg = -1;
    bool blink = false;
    bool lineSet = false; // shifted into the alternate set (SO ... SI)
};

void applySgr(std::string_view params, CapturedCell& pen) {
    std::vector<int> numbers{0};
    for (char ch : params) {
        if (ch == ';' || ch == ':')
            numbers.push_back(0);
        else
            numbers.back() = numbers.back() * 10 + (ch - '0');
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0)
            pen = CapturedCell{U' ', -1, -1, false, pen.lineSet};
        else if (n == 5)
            pen.blink = true;
        else if (n == 25)
            pen.blink = false;
        else if (n >= 30 && n <= 37)
            pen.fg = n - 30;
        else if (n >= 90 && n <= 97)
            pen.fg = n - 90 + 8;
        else if (n == 39)
            pen.fg = -1;
        else if (n >= 40 && n <= 47)
            pen.bg = n - 40;
        else if (n >= 100 && n <= 107)
            pen.bg = n - 100 + 8;
        else if (n == 49)
            pen.bg = -1;
        else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5)
            (n == 38 ? pen.fg : pen.bg) = numbers[(i += 2)];
    }
}

// The rows of a capture with colours, each padded to 80 cells with the terminal's own.
std::vector<std::vector<CapturedCell>> capturedCells(const std::string& capture) {
    std::vector<std::vector<CapturedCell>> rows(1);
    CapturedCell pen;
    for (size_t i = 0; i < capture.size();) {
        const auto b = static_cast<unsigned char>(capture[i]);
        if (b == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
            const size_t end = capture.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                     "abcdefghijklmnopqrstuvwxyz",
                                                     i + 2);
            if (end == std::string::npos)
                break;
            if (capture[end] == 'm')
                applySgr(std::string_view(capture).substr(i + 2, end - i - 2), pen);
            i = end + 1;
            continue;
        }
        ++i;
        if (b == '\n') {
            rows.emplace_back();
            continue;
        }
        if (b == 0x0E || b == 0x0F) {
            pen.lineSet = b == 0x0E;
            continue;
        }
        char32_t cp = b;
        const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        if (extra > 0)
            cp = b & (0x3F >> extra);
        for (int k = 0; k < extra && i < capture.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(capture[i]) & 0x3F);
        CapturedCell c = pen;
        c.ch = cp;
        rows.back().push_back(c);
    }
    for (std::vector<CapturedCell>& row : rows)
        row.resize(std::max<size_t>(row.size(), 80));
    return rows;
}

std::string describe(const CapturedCell& c) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << static_cast<uint32_t>(c.ch) << std::dec << " in "
        << c.fg << " on " << c.bg << (c.blink ? " blinking" : "") << (c.lineSet ? " (SO)" : "");
    return out.str();
}

// Whether rows first to last (1-based) look the same in two captures with colours: the
// glyphs, their colours, blinking and character set, and the background of blanks.
testing::AssertionResult sameLook(const std::string& expected, const std::string& actual, int first,
                                  int last) {
    const auto want = capturedCells(expected);
    const auto got = capturedCells(actual);
    for (int r = first; r <= last; ++r) {
        const size_t i = static_cast<size_t>(r - 1);
        if (i >= want.size() || i >= got.size())
            return testing::AssertionFailure() << "no row " << r;
        for (size_t c = 0; c < want[i].size() && c < got[i].size(); ++c) {
            const CapturedCell& w = want[i][c];
            const CapturedCell& g = got[i][c];
            const bool blank = w.ch == U' ' && g.ch == U' ';
            if (w.ch != g.ch || (!blank && w.fg != g.fg) || w.bg != g.bg || w.blink != g.blink ||
                w.lineSet != g.lineSet)
                return testing::AssertionFailure() << "row " << r << " column " << c + 1 << ": "
                                                   << describe(g) << ", expected " << describe(w);
        }
    }
    return testing::AssertionSuccess();
}

class MultiplexerRun : public testing::TestWithParam<MuxCase> {
  protected:
    ScratchDir dir;

    void SetUp() override {
        const Mux mux = GetParam().mux;
        if (mux != Mux::screen && onPath("tmux").empty())
            GTEST_SKIP() << "tmux is not installed (Debian: tmux)";
        if (mux != Mux::tmux && onPath("screen").empty())
            GTEST_SKIP() << "GNU screen is not installed (Debian: screen)";
        writeFileBytes(dir.file("VORNAKIL.DAT"), raiderFile());
    }

    std::string command(const char* program, const std::string& term) const {
        std::string line = "cd " + shellQuoted(dir.path) +
                           " && env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 TERM=" + term +
                           " HOME=" + shellQuoted(dir.path);
        for (const std::string& word : launchCommand(programPath(program)))
            line += " " + shellQuoted(word);
        return line + "; echo \"[run ended $?]\"; exec sleep 30";
    }

    // The viewer's second page, after "+" and "q", and what the window shows once it ended.
    std::optional<Shown> viewerSecondPage(const std::string& term, const std::string& name) {
        MuxSession m(GetParam().mux, dir.file(name));
        EXPECT_TRUE(m.start(command("viewer", term)));
        if (!m.waitFor(recordRow(1, 3))) {
            ADD_FAILURE() << "no first page under TERM=" << term;
            return std::nullopt;
        }
        m.type("+");
        if (!m.waitFor(recordRow(2, 3))) {
            ADD_FAILURE() << "no second page under TERM=" << term;
            return std::nullopt;
        }
        m.type("q");
        std::optional<Shown> shown = m.waitFor(endMark);
        EXPECT_TRUE(shown) << "the viewer did not end with 0 under TERM=" << term;
        return shown;
    }

    std::optional<Shown> creatorScreen(const std::string& term, const std::string& name) {
        writeFileBytes(dir.file("VORNAKIL.DAT"), raiderFile());
        MuxSession m(GetParam().mux, dir.file(name));
        EXPECT_TRUE(m.start(command("creator", term)));
        std::optional<Shown> shown = m.waitFor(endMark);
        EXPECT_TRUE(shown) << "the creator did not end with 0 under TERM=" << term;
        return shown;
    }
};

TEST_P(MultiplexerRun, ViewersSecondPageReadsTheSameUnderXtermsName) {
    const Mux mux = GetParam().mux;
    const std::optional<Shown> own = viewerSecondPage(GetParam().ownTerm, "own");
    const std::optional<Shown> borrowed = viewerSecondPage("xterm-256color", "borrowed");
    ASSERT_TRUE(own && borrowed);
    // The page ends on row 22 with the prompt.
    EXPECT_EQ(rowsOf(borrowed->text, 1, 22), rowsOf(own->text, 1, 22));
    if (mux != Mux::screen) {
        EXPECT_TRUE(sameLook(own->colours, borrowed->colours, 1, 22));
    }
    for (const Shown* shown : {&*own, &*borrowed}) {
        EXPECT_EQ(rowOf(shown->text, 1), asRead(mux, U"╔" + repeated(U'═', 37) + U"╗"));
        EXPECT_EQ(rowOf(shown->text, 8), recordRow(2, 3));
        EXPECT_EQ(rowOf(shown->text, 10), nameRow("Ann"));
        EXPECT_EQ(rowOf(shown->text, 12), "    Location....... : 17");
        EXPECT_EQ(rowOf(shown->text, 13), "    Fighters....... : 5");
        EXPECT_EQ(rowOf(shown->text, 20), "    Attitude....... : 0 - Scouting!");
        EXPECT_EQ(rowOf(shown->text, 22), "      Enter Command - [+ - Q] Q");
    }
}

TEST_P(MultiplexerRun, CreatorsBannerAndFooterReadTheSameUnderXtermsName) {
    const Mux mux = GetParam().mux;
    const std::optional<Shown> own = creatorScreen(GetParam().ownTerm, "own");
    const std::optional<Shown> borrowed = creatorScreen("xterm-256color", "borrowed");
    ASSERT_TRUE(own && borrowed);
    // Each run makes its own raider: the banner (rows 1-7) and the footer box (rows 19-21)
    // are the same in every run.
    for (auto [first, last] : {std::pair{1, 7}, std::pair{19, 21}}) {
        EXPECT_EQ(rowsOf(borrowed->text, first, last), rowsOf(own->text, first, last));
        if (mux != Mux::screen) {
            EXPECT_TRUE(sameLook(own->colours, borrowed->colours, first, last));
        }
    }
    const std::u32string indent(20, U' ');
    for (const Shown* shown : {&*own, &*borrowed}) {
        EXPECT_EQ(rowOf(shown->text, 1), asRead(mux, indent + U"╔" + repeated(U'═', 37) + U"╗"));
        EXPECT_EQ(rowOf(shown->text, 2),
                  asRead(mux, indent + U"║   The Invincible Vornakil Creator   ║"));
        EXPECT_EQ(rowOf(shown->text, 3), asRead(mux, indent + U"╟" + repeated(U'─', 37) + U"╢"));
        EXPECT_EQ(rowOf(shown->text, 19), asRead(mux, U"  ┌" + repeated(U'─', 73) + U"┐"));
        EXPECT_EQ(rowOf(shown->text, 20),
                  asRead(mux, U"  ├  The Invincible Vornakil Creator * Remakes raider 1 of "
                              U"VORNAKIL.DAT     ┤"));
        EXPECT_EQ(rowOf(shown->text, 21), asRead(mux, U"  └" + repeated(U'─', 73) + U"┘"));
    }
}

std::string muxCaseName(const testing::TestParamInfo<MuxCase>& param) {
    return caseName(param.param.name);
}

INSTANTIATE_TEST_SUITE_P(Table, MultiplexerRun, testing::ValuesIn(muxCases), muxCaseName);

} // namespace
