// The bounded waits for the data file against the clock: another program holds the lock or
// the lease for ever, or lets it go at some moment; each pause between tries takes longer
// than asked, as a system's sleeps round up to its clock tick; each lock or open call takes
// time of its own, as over a network file system. Every wait runs to a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "case_name.h"
#include "data_file.h"
#include "data_file_state.h"
#include "file_primitives.h"
#include "slot_lock_wait.h"

#ifndef _WIN32
#include <csignal>

#include "tty_signals.h"
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

RangeLock heldElsewhere(int, int64_t, int64_t, bool) {
    return RangeLock::heldElsewhere;
}

// Asked for 5 ms, sleeps 16, as a 15.6 ms clock tick makes it.
void tickRoundedPause(int ms) {
    std::this_thread::sleep_for(milliseconds(ms < 16 ? 16 : ms));
}

TEST(SlotLockWait, GivesUpWhenTheClockSaysSoHoweverLongEachPauseTakes) {
    const FilePrimitives saved = filePrimitives;
    filePrimitives.lockRange = heldElsewhere;
    void (*const savedPause)(int) = slotWaitPause;
    slotWaitPause = tickRoundedPause;
    VornakilFile file;
    file.isOpen = true;

    for (const int longestMs : {500, 5000}) {
        SCOPED_TRACE(longestMs);
        const Clock::time_point started = Clock::now();
        EXPECT_FALSE(waitForSlotLock(file, 1, SlotLock::exclusive, longestMs));
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
        EXPECT_NEAR(static_cast<double>(took.count()), longestMs, 300);
    }

    slotWaitPause = savedPause;
    filePrimitives = saved;
}

// ---- Fake time: the pauses and the calls move a clock of their own, nothing sleeps ----

const Clock::time_point fakeStart = Clock::time_point{} + std::chrono::hours(1);
Clock::time_point fakeNow = fakeStart;

Clock::time_point readFakeClock() {
    return fakeNow;
}

void fakePause(int ms) {
    fakeNow += milliseconds(ms);
}

// The other program's hold, and what the tries met.
int callMs = 0;                      // the time each lock or open call takes
Clock::time_point freeAt;            // the hold ends then
std::vector<milliseconds> tryStarts; // from the wait's start
// A continue (SIGCONT) comes inside the pause or the call of this number, counted from 1,
// after a minute stopped; 0: none.
int continuedInPause = 0;
int continuedInCall = 0;
int pauses = 0;

const milliseconds stoppedFor = std::chrono::minutes(1);

#ifndef _WIN32
void stopAndContinue() {
    fakeNow += stoppedFor;
    raise(SIGCONT);
}
#else
void stopAndContinue() {}
#endif

// One try: true when the hold has ended by the time it starts.
bool tryStartsFree() {
    tryStarts.push_back(std::chrono::duration_cast<milliseconds>(fakeNow - fakeStart));
    const bool free = fakeNow >= freeAt;
    if (static_cast<int>(tryStarts.size()) == continuedInCall)
        stopAndContinue();
    fakeNow += milliseconds(callMs);
    return free;
}

void fakePauseMaybeStopped(int ms) {
    if (++pauses == continuedInPause)
        stopAndContinue();
    fakePause(ms);
}

RangeLock slowLock(int, int64_t, int64_t, bool) {
    return tryStartsFree() ? RangeLock::locked : RangeLock::heldElsewhere;
}

// An open that answers as the system does while a lease is being given up, until it is.
void slowOpen(VornakilFile& f, FileAccess) {
    if (tryStartsFree())
        f.isOpen = true;
    else
        failIo(ioLeaseHeld);
}

enum class Wait { creatorsLock, viewersLock, viewersLockAfterAWaitRanOut, lease };

// The wait as each program makes it: true when it ends with the lock or the file.
bool waitAsTheProgramDoes(Wait wait) {
    VornakilFile file;
    switch (wait) {
    case Wait::creatorsLock:
        file.isOpen = true;
        return waitForSlotLock(file, 1, SlotLock::exclusive, 5000);
    case Wait::viewersLock:
        file.isOpen = true;
        return waitForSlotLock(file, 3, SlotLock::shared, 500);
    case Wait::viewersLockAfterAWaitRanOut:
        file.isOpen = true;
        return waitForSlotLock(file, 3, SlotLock::shared, 0);
    case Wait::lease:
        openDataFileWaiting(file, FileAccess::readWrite, 5000);
        return ioResult() == 0 && file.isOpen;
    }
    return false;
}

struct Outcome {
    bool taken;
    int tries;
    long long lastTryAtMs;
    long long tookMs;
};

// Runs the wait against fake time, with the stand-ins put back after.
Outcome runFakeWait(Wait wait, int takesMs, long long freeAtMs) {
    const FilePrimitives savedCalls = filePrimitives;
    void (*const savedPause)(int) = slotWaitPause;
    Clock::time_point (*const savedNow)() = slotWaitNow;
    void (*const savedOpen)(VornakilFile&, FileAccess) = slotWaitOpen;
    filePrimitives.lockRange = slowLock;
    slotWaitPause = fakePauseMaybeStopped;
    slotWaitNow = readFakeClock;
    slotWaitOpen = slowOpen;
    fakeNow = fakeStart;
    callMs = takesMs;
    freeAt = fakeStart + milliseconds(freeAtMs);
    tryStarts.clear();
    pauses = 0;

    Outcome o{};
    o.taken = waitAsTheProgramDoes(wait);
    o.tries = static_cast<int>(tryStarts.size());
    o.lastTryAtMs = tryStarts.empty() ? -1 : tryStarts.back().count();
    o.tookMs = std::chrono::duration_cast<milliseconds>(fakeNow - fakeStart).count();

    slotWaitOpen = savedOpen;
    slotWaitNow = savedNow;
    slotWaitPause = savedPause;
    filePrimitives = savedCalls;
    return o;
}

constexpr long long never = 1LL << 40;

struct WaitCase {
    const char* what;
    Wait wait;
    int callMs;
    long long freeAtMs;
    Outcome expected;
};

void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.what;
}

// Tries every 5 ms after the call returns; a try may start at the deadline itself, none
// after it, and the pause before it is cut to end there (7 ms calls: 4,992 + 7 + 1).
const WaitCase waitCases[] = {
    {"creator, instant calls", Wait::creatorsLock, 0, never, {false, 1001, 5000, 5000}},
    {"creator, 7 ms calls", Wait::creatorsLock, 7, never, {false, 418, 5000, 5007}},
    {"creator, 20 ms calls", Wait::creatorsLock, 20, never, {false, 201, 5000, 5020}},
    {"creator, 1.5 s calls", Wait::creatorsLock, 1500, never, {false, 4, 4515, 6015}},
    {"viewer, instant calls", Wait::viewersLock, 0, never, {false, 101, 500, 500}},
    {"viewer, 7 ms calls", Wait::viewersLock, 7, never, {false, 43, 500, 507}},
    {"viewer, 20 ms calls", Wait::viewersLock, 20, never, {false, 21, 500, 520}},
    {"viewer, 1.5 s calls", Wait::viewersLock, 1500, never, {false, 1, 0, 1500}},
    {"viewer after a wait ran out, 20 ms calls",
     Wait::viewersLockAfterAWaitRanOut,
     20,
     never,
     {false, 1, 0, 20}},
    {"lease, instant opens", Wait::lease, 0, never, {false, 1001, 5000, 5000}},
    {"lease, 7 ms opens", Wait::lease, 7, never, {false, 418, 5000, 5007}},
    {"lease, 20 ms opens", Wait::lease, 20, never, {false, 201, 5000, 5020}},
    {"lease, 1.5 s opens", Wait::lease, 1500, never, {false, 4, 4515, 6015}},
    // The hold ends during the wait: the first try after that takes it.
    {"creator, free at once", Wait::creatorsLock, 20, 0, {true, 1, 0, 20}},
    {"creator, free after 2.6 s", Wait::creatorsLock, 20, 2600, {true, 105, 2600, 2620}},
    {"creator, free at the deadline", Wait::creatorsLock, 20, 5000, {true, 201, 5000, 5020}},
    {"creator, free just after it", Wait::creatorsLock, 20, 5001, {false, 201, 5000, 5020}},
    {"viewer, free at the deadline", Wait::viewersLock, 20, 500, {true, 21, 500, 520}},
    {"viewer, free just after it", Wait::viewersLock, 20, 501, {false, 21, 500, 520}},
    {"lease, given up after 2.6 s", Wait::lease, 20, 2600, {true, 105, 2600, 2620}},
    {"lease, given up during a 1.5 s open", Wait::lease, 1500, 1000, {true, 2, 1505, 3005}},
};

class SlotLockWaitDeadline : public testing::TestWithParam<WaitCase> {};

TEST_P(SlotLockWaitDeadline, EndsByItsDeadlineWithTheTimeInsideTheCallsCounted) {
    const WaitCase& c = GetParam();
    continuedInPause = continuedInCall = 0;
    const Outcome o = runFakeWait(c.wait, c.callMs, c.freeAtMs);
    EXPECT_EQ(o.taken, c.expected.taken);
    EXPECT_EQ(o.tries, c.expected.tries);
    EXPECT_EQ(o.lastTryAtMs, c.expected.lastTryAtMs) << "the last try started then";
    EXPECT_EQ(o.tookMs, c.expected.tookMs) << "the wait took that long in all";
}

INSTANTIATE_TEST_SUITE_P(Table, SlotLockWaitDeadline, testing::ValuesIn(waitCases),
                         [](const auto& row) { return caseName(row.param.what); });

// A lease refused once more after the wait leaves the open's error pending for the caller,
// which takes it as the file not found.
TEST(SlotLockWait, ALeaseStillHeldAfterTheWaitLeavesItsErrorPending) {
    continuedInPause = continuedInCall = 0;
    const FilePrimitives savedCalls = filePrimitives;
    void (*const savedPause)(int) = slotWaitPause;
    Clock::time_point (*const savedNow)() = slotWaitNow;
    void (*const savedOpen)(VornakilFile&, FileAccess) = slotWaitOpen;
    slotWaitPause = fakePauseMaybeStopped;
    slotWaitNow = readFakeClock;
    slotWaitOpen = slowOpen;
    fakeNow = fakeStart;
    callMs = 20;
    freeAt = fakeStart + milliseconds(never);
    tryStarts.clear();

    VornakilFile file;
    openDataFileWaiting(file, FileAccess::readOnly, 500);
    EXPECT_FALSE(file.isOpen);
    EXPECT_EQ(ioResult(), ioLeaseHeld);

    slotWaitOpen = savedOpen;
    slotWaitNow = savedNow;
    slotWaitPause = savedPause;
    filePrimitives = savedCalls;
}

#ifndef _WIN32
// A stop is known by the continue (SIGCONT) that ends it: the step of the wait it came in,
// a pause or a call, counts for nothing, so the minute stopped is not taken from the wait.
// Each case runs in a child of its own, which notes signals as the programs do.
struct StopCase {
    const char* what;
    int inPause;
    int inCall;
    const char* outcome;
};

TEST(SlotLockWait, TimeStoppedDoesNotCount) {
    // The deadline moves to 65,005 or 65,020 ms; the tries keep to their 25 ms steps from
    // 60,250 and 60,245 ms, so the last starts at 65,000 and the wait ends as it would
    // without the stop, a minute later. Counting the stop would end it after 11 tries.
    const StopCase cases[] = {
        {"stopped during the tenth pause", 10, 0, "tries 201, last at 65000, took 65020"},
        {"stopped during the tenth call", 0, 10, "tries 201, last at 65000, took 65020"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                startNotingSignals();
                continuedInPause = c.inPause;
                continuedInCall = c.inCall;
                const Outcome o = runFakeWait(Wait::creatorsLock, 20, never);
                std::fprintf(stderr, "tries %d, last at %lld, took %lld\n", o.tries, o.lastTryAtMs,
                             o.tookMs);
                std::exit(o.taken ? 1 : 0);
            },
            testing::ExitedWithCode(0), c.outcome);
    }
}
#endif

} // namespace
