// The terminal driver's rules over replaced system calls: writes that fall short, are
// interrupted or find no room, a terminal that stops reading at the hand-back, and the
// hand-back itself, once however often it is asked for. Built for each platform and run on
// each (the Windows build's under Wine); no terminal is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presenter.h"
#include "terminal_primitives.h"
#include "terminal_rules.h"
#include "tty.h"

namespace {

// Stand-in error numbers, apart from every platform's own.
constexpr uint16_t interrupted = 901, noRoom = 902, storedNothing = 903, broken = 904;

// One write call's answer: bytes taken (of what it is asked), or an error.
struct Answer {
    size_t bytes;
    uint16_t error;
};

// What the calls saw, and how the next writes answer (then each takes all it is given).
struct FakeTerminal {
    std::vector<Answer> answers;
    std::string written;
    int takes = 0, takenAgain = 0, givenBack = 0, dropped = 0, stops = 0;
    bool readsKeys = false;
    bool cutShort = false;
    bool withoutWaiting = false; // writes return at once where there is no room
    std::vector<int> waits;      // each wait for room, in ms
};

FakeTerminal fake;

Moved fakeWrite(const char* bytes, size_t size) {
    if (!fake.answers.empty()) {
        const Answer a = fake.answers.front();
        fake.answers.erase(fake.answers.begin());
        if (a.error != 0)
            return {0, a.error, false};
        size = std::min(size, a.bytes);
    }
    fake.written.append(bytes, size);
    return {size, 0, false};
}

void useFakeTerminal() {
    TerminalPrimitives& tp = terminalPrimitives;
    tp.take = [](bool readsKeys) {
        ++fake.takes;
        fake.readsKeys = readsKeys;
        presenter.terminal = true;
        presenter.target = ecma48Target();
    };
    tp.takeAgain = [] { ++fake.takenAgain; };
    tp.giveBack = [] { ++fake.givenBack; };
    tp.readsKeysRaw = [] { return fake.readsKeys; };
    tp.dropUnreadKeys = [] { ++fake.dropped; };
    tp.readSize = [] {};
    tp.write = fakeWrite;
    tp.cutShort = [] { return fake.cutShort; };
    tp.startWritesWithoutWaiting = [] { return fake.withoutWaiting; };
    tp.endWritesWithoutWaiting = [] {};
    tp.waitForRoom = [](int ms) {
        fake.waits.push_back(ms);
        return false;
    };
    tp.beforeLastScreen = [] {};
    tp.afterLastScreen = [] { return std::string_view(); };
    tp.stopProcess = [] {
        ++fake.stops;
        fake.written.clear();
    };
    tp.interruptedError = interrupted;
    tp.noRoomError = noRoom;
    tp.storedNothingError = storedNothing;
    tp.crLfToFiles = false;
}

struct WriteCase {
    const char* name;
    std::vector<Answer> answers;
};

// Every way a write can fall short but for a failure: the bytes still all arrive, in order,
// and nothing is noted as lost.
TEST(TerminalRules, OutputArrivesWholeThroughShortCountsAndInterruptions) {
    const std::vector<WriteCase> cases = {
        {"all at once", {}},
        {"a byte at a time", {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}},
        {"interrupted before it moved anything", {{0, interrupted}, {0, interrupted}}},
        {"short, interrupted, short", {{3, 0}, {0, interrupted}, {2, 0}}},
    };
    useFakeTerminal();
    presenter.terminal = false;
    for (const WriteCase& c : cases) {
        fake.written.clear();
        fake.answers = c.answers;
        writeOutput("ABCDEFGHIJ");
        EXPECT_EQ(fake.written, "ABCDEFGHIJ") << c.name;
        EXPECT_EQ(ttyOutputError(), 0) << c.name;
    }
}

// A run from its start to its end: the terminal taken once, kept keys across a stop, the
// last write given up on a terminal that has stopped reading (no output lost to report),
// the hand-back once, the keys left unread dropped once, the first lost output kept.
TEST(TerminalRules, TheTerminalIsTakenOnceAndGivenBackOnce) {
    useFakeTerminal();
    presenter.stopped = false;
    ttyStart(true);
    ttyStart(false);
    EXPECT_EQ(fake.takes, 1);
    EXPECT_TRUE(fake.readsKeys);

    Screen s;
    setupScreen(s);
    writeText(s, "Page");
    fake.written.clear();
    ttySuspend(s);
    EXPECT_EQ(fake.givenBack, 1);
    EXPECT_EQ(fake.dropped, 0) << "keys typed before a stop are for the run once continued";
    EXPECT_EQ(fake.stops, 1);
    EXPECT_EQ(fake.takenAgain, 1);
    EXPECT_NE(fake.written.find("Page"), std::string::npos) << "repainted once continued";

    // A signal that gives the terminal back cuts output short: nothing lost is noted, and
    // what the terminal shows is no longer known.
    fake.cutShort = true;
    fake.written.clear();
    writeOutput("cut");
    EXPECT_EQ(fake.written, "");
    EXPECT_EQ(ttyOutputError(), 0);
    fake.cutShort = false;

    // The terminal stops reading at the hand-back: after one wait of the patience, given up.
    fake.givenBack = 0;
    fake.withoutWaiting = true;
    fake.answers = {{0, noRoom}};
    ttyStop(s);
    EXPECT_EQ(fake.waits, std::vector<int>{handBackPatienceMs});
    EXPECT_EQ(ttyOutputError(), 0) << "a terminal that stopped reading is no lost output";
    EXPECT_EQ(fake.givenBack, 1);
    EXPECT_EQ(fake.dropped, 1);
    ttyStop(s);
    EXPECT_EQ(fake.givenBack, 1) << "given back once";
    EXPECT_EQ(fake.dropped, 1);

    // After the hand-back: a write that stores nothing is lost output, and the first one
    // noted is kept.
    fake.answers = {{0, 0}, {0, broken}};
    writeOutput("after");
    EXPECT_EQ(ttyOutputError(), storedNothing);
    writeOutput("again");
    EXPECT_EQ(ttyOutputError(), storedNothing);
}

} // namespace
