// The bounded waits for the data file against the clock: another program holds the lock for
// ever, and each pause between tries takes longer than asked, as a system's sleeps round up
// to its clock tick.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "data_file.h"
#include "file_primitives.h"
#include "slot_lock_wait.h"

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

} // namespace
