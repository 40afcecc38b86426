// Hostile typing into the viewer: seeded streams of random bytes, known and unknown
// escape sequences, sequences cut short by a control byte or by the escape wait, and
// overlong ones, sent in bursts. The viewer must never hang or crash, every screen it
// sends must show a page of a slot that exists with that slot's raider on it, and the
// terminal must be given back as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "keys.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "record.h"
#include "scratch_dir.h"

namespace {

constexpr int raiders = 5;

// Slot k holds "Raider k" at location k; slot 0 is "Slot Zero".
std::string raiderFile() {
    std::string bytes;
    for (int slot = 0; slot <= raiders; ++slot)
        bytes += recordBytes({.name = slot == 0 ? "Slot Zero" : "Raider " + std::to_string(slot),
                              .ship = "Ship",
                              .location = static_cast<int16_t>(slot == 0 ? 999 : slot)});
    return bytes;
}

// ---- The streams ----

// Typed bytes that end the run or raise a signal on their own are left out, so a stream
// goes on long enough to matter: "q", "Q", Esc, and Ctrl-C, Ctrl-Z and Ctrl-\.
bool endsOrSignals(uint8_t b) {
    return b == 'q' || b == 'Q' || b == 0x1B || b == 0x03 || b == 0x1A || b == 0x1C;
}

// Keys a terminal sends that neither end the run nor quit: arrows, editing and function
// keys, with modifiers, in the forms of several terminals.
const char* const knownKeys[] = {
    "\x1b[A",    "\x1b[B",     "\x1bOC",    "\x1bOD",  "\x1b[H",   "\x1b[F",
    "\x1b[2~",   "\x1b[3~",    "\x1b[5~",   "\x1bOP",  "\x1b[15~", "\x1b[20~",
    "\x1b[1;5A", "\x1b[1;2D",  "\x1b[5;3~", "\x1b[[B", "\x1bOk",   "\x1bOm",
    "\x1bx",     "\x1b\x1b[A", "\x1b[25~",  "\x1b[3$", "\x1b[Z",   "\x1b[1;9P",
};

struct Chunk {
    std::string bytes;
    bool waitAfter = false; // a pause longer than the escape wait follows it
};

// Draws are plain modulo reductions of the generator's words, so a seed gives the same
// stream with every standard library.
uint32_t below(std::mt19937& rng, size_t n) {
    return static_cast<uint32_t>(rng() % n);
}

char randomByte(std::mt19937& rng) {
    uint8_t b;
    do
        b = static_cast<uint8_t>(below(rng, 256));
    while (endsOrSignals(b));
    return static_cast<char>(b);
}

// ESC [ or ESC O, parameter and intermediate bytes, a final byte.
std::string unknownSequence(std::mt19937& rng) {
    std::string s = below(rng, 4) ? "\x1b[" : "\x1bO";
    for (uint32_t n = below(rng, 7); n > 0; --n)
        s += static_cast<char>(0x30 + below(rng, 16));
    for (uint32_t n = below(rng, 3); n > 0; --n)
        s += static_cast<char>(0x20 + below(rng, 16));
    s += static_cast<char>(0x40 + below(rng, 63));
    return s;
}

// ESC [ or ESC O and a few parameter bytes, never a lone ESC (that is the Esc key).
std::string partialSequence(std::mt19937& rng) {
    std::string s = below(rng, 2) ? "\x1b[" : "\x1bO";
    for (uint32_t n = below(rng, 5); n > 0; --n)
        s += static_cast<char>(below(rng, 2) ? '0' + below(rng, 10) : ';');
    return s;
}

// One piece of typing; waitAfter is set when the escape wait must run out after it.
std::string randomToken(std::mt19937& rng, bool allowWait, bool& waitAfter) {
    waitAfter = false;
    const uint32_t kind = below(rng, 100);
    if (kind < 40)
        return std::string(1, randomByte(rng));
    if (kind < 60)
        return below(rng, 2) ? "+" : "-";
    if (kind < 72)
        return knownKeys[below(rng, std::size(knownKeys))];
    if (kind < 86)
        return unknownSequence(rng);
    if (kind < 92) // cut short by a control byte, which then counts as typed
        return partialSequence(rng) + static_cast<char>(below(rng, 2) ? '\r' : 0x01);
    if (kind < 95) // longer than any key: waited out to its final byte
        return "\x1b[" + std::string(40 + below(rng, 20), static_cast<char>('0' + below(rng, 10))) +
               static_cast<char>('A' + below(rng, 26));
    if (kind < 97 && allowWait) { // cut short by the escape wait
        waitAfter = true;
        return partialSequence(rng);
    }
    // A burst of steps, as a held key gives.
    return std::string(1 + below(rng, 200), below(rng, 2) ? '+' : '-');
}

// Feeds the token to the decoder; true when a key it gives is Esc or "Q" (the viewer
// upper-cases scan codes too, so PgDn and Alt+F10 count).
bool endsTheRun(KeyDecoder& d, const std::string& token, bool waitAfter) {
    std::string keys;
    decodeKeys(d, token, 0, keys);
    if (waitAfter)
        decodeKeys(d, {}, escapeWaitMs, keys);
    for (char k : keys)
        if (k == 0x1B || k == 'Q' || k == 'q')
            return true;
    return false;
}

// The seed's stream of tokens, split where the escape wait must run out (four times at
// most). Tokens are drawn again until, read as the viewer's decoder reads the stream so
// far, none gives a key that ends the run.
std::vector<Chunk> keyStream(uint32_t seed, int tokens) {
    std::mt19937 rng(seed);
    KeyDecoder model;
    std::vector<Chunk> chunks(1);
    int waits = 0;
    for (int i = 0; i < tokens; ++i) {
        bool waitAfter = false;
        std::string token;
        KeyDecoder next;
        do {
            token = randomToken(rng, waits < 4, waitAfter);
            next = model;
        } while (endsTheRun(next, token, waitAfter));
        model = next;
        chunks.back().bytes += token;
        if (waitAfter) {
            chunks.back().waitAfter = true;
            chunks.emplace_back();
            ++waits;
        }
    }
    return chunks;
}

// ---- The screens the viewer sent ----

// The output split after each screen: each present ends by showing the cursor again.
std::vector<std::string> screensSent(const std::string& raw) {
    std::vector<std::string> screens;
    const std::string end = "\x1b[?25h";
    size_t from = 0;
    for (size_t at; (at = raw.find(end, from)) != std::string::npos; from = at + end.size())
        screens.push_back(raw.substr(from, at + end.size() - from));
    if (from < raw.size())
        screens.push_back(raw.substr(from));
    return screens;
}

// Before the first page the screen shows the banner only; after it, a page of a slot
// from 1 to 5, naming that slot's raider at that slot's location.
testing::AssertionResult validPage(const TermView& view) {
    static const std::regex recordRow(R"(      Vornakil Record No\. (\d+) of (\d+))");
    const std::string row8 = view.rowText(8);
    if (row8.empty())
        return testing::AssertionSuccess();
    std::smatch m;
    if (!std::regex_match(row8, m, recordRow))
        return testing::AssertionFailure() << "row 8 reads \"" << row8 << "\"";
    const int slot = std::stoi(m[1]);
    if (slot < 1 || slot > raiders || std::stoi(m[2]) != raiders)
        return testing::AssertionFailure() << "no such slot: " << row8;
    const std::string name = "    Vornakil Name.. : Raider " + std::to_string(slot);
    const std::string location = "    Location....... : " + std::to_string(slot);
    if (view.rowText(10) != name || view.rowText(12) != location)
        return testing::AssertionFailure() << "slot " << slot << " shows another record:\n"
                                           << view.dump();
    if (!view.rowText(22).starts_with("      Enter Command - [+ - Q]"))
        return testing::AssertionFailure() << "no prompt:\n" << view.dump();
    return testing::AssertionSuccess();
}

class KeyStream : public testing::TestWithParam<uint32_t> {};

TEST_P(KeyStream, ViewerShowsOnlyValidPagesAndGivesTheTerminalBack) {
    ScratchDir dir;
    const std::string file = raiderFile();
    writeFileBytes(dir.file("VORNAKIL.DAT"), file);

    PtySession s;
    PtyOptions o;
    o.workDir = dir.path;
    ASSERT_TRUE(s.start(programPath("viewer"), o));
    ASSERT_TRUE(s.waitUntil([&] { return s.cursor() == TermPos{31, 22}; }));

    for (const Chunk& chunk : keyStream(GetParam(), 600)) {
        s.sendBytes(chunk.bytes);
        s.pump();
        // The pause is part of what is typed: it lets the escape wait run out.
        if (chunk.waitAfter)
            std::this_thread::sleep_for(std::chrono::milliseconds(2 * escapeWaitMs));
    }
    // A resize makes the next screen a whole one, and the viewer sends a screen only once
    // it has read every key typed: the stream is through, and has not ended the run.
    const size_t mark = s.rawOutput().size();
    s.sendSignal(SIGWINCH);
    ASSERT_TRUE(s.waitUntil(
        [&] {
            return s.rawOutput().find("\x1b[2J", mark) != std::string::npos &&
                   s.cursor() == TermPos{31, 22};
        },
        std::chrono::milliseconds(60000), "the stream worked through"));
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0) << s.dump();

    TermView view;
    int pages = 0;
    for (const std::string& screen : screensSent(s.rawOutput())) {
        view.feed(screen);
        ASSERT_TRUE(validPage(view)) << "after " << pages << " pages";
        pages += !view.rowText(8).empty();
    }
    EXPECT_GT(pages, 0);
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(readFileBytes(dir.file("VORNAKIL.DAT")) == file) << "the data file changed";
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyStream, testing::Range(uint32_t{1}, uint32_t{13}));

} // namespace
