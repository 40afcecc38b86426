#include "slot_lock_wait.h"

#include <algorithm>

#include "console.h"
#include "tty.h"

void (*slotWaitPause)(int ms) = pause;
std::chrono::steady_clock::time_point (*slotWaitNow)() = std::chrono::steady_clock::now;
void (*slotWaitOpen)(VornakilFile& f, FileAccess access) = openDataFile;

namespace {

using Clock = std::chrono::steady_clock;

// Another run holds the slot only for a read or a write and its sync.
constexpr int retryMs = 5;

// A wait's deadline, and its last look at the clock. A lock call over a network file system
// may take longer than the pause between tries, so the deadline is kept, not a sum of pauses.
struct Deadline {
    Clock::time_point at;
    Clock::time_point lastLook;
    unsigned continues = 0;
};

struct ClockLook {
    Clock::time_point now;
    unsigned continues = 0;
};

// The clock and the count of continues, looked at together: should a continue come between
// the two readings, which side of the clock's reading the stop fell on is unknown, so both
// are read again.
ClockLook lookAtClock() {
    for (;;) {
        const unsigned continues = ttyContinues();
        const Clock::time_point now = slotWaitNow();
        if (ttyContinues() == continues)
            return {now, continues};
    }
}

Deadline deadlineAfter(int longestMs) {
    const ClockLook look = lookAtClock();
    return {look.now + std::chrono::milliseconds(longestMs), look.now, look.continues};
}

// The time left. A stretch since the last look in which the run was continued (a try or a
// pause, a stop inside it) counts for nothing: the deadline moves on by all of it, as the
// stop's own length is not known.
Clock::duration timeLeft(Deadline& d) {
    const ClockLook look = lookAtClock();
    if (look.continues != d.continues)
        d.at += look.now - d.lastLook;
    d.lastLook = look.now;
    d.continues = look.continues;
    return d.at - look.now;
}

// After a try that failed: the pause before the next one, the last of them cut to end at the
// deadline. False once the deadline has passed: no try starts after it.
bool pauseForNextTry(Deadline& d) {
    const Clock::duration left = timeLeft(d);
    if (left <= Clock::duration::zero())
        return false;
    const auto leftMs = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    slotWaitPause(static_cast<int>(std::min<decltype(leftMs)>(retryMs, leftMs)));
    return timeLeft(d) >= Clock::duration::zero();
}

} // namespace

bool waitForSlotLock(VornakilFile& f, int16_t slot, SlotLock kind, int longestMs) {
    Deadline d = deadlineAfter(longestMs);
    while (!tryLockSlot(f, slot, kind)) {
        if (!pauseForNextTry(d))
            return false;
    }
    return true;
}

void openDataFileWaiting(VornakilFile& f, FileAccess access, int longestMs) {
    Deadline d = deadlineAfter(longestMs);
    slotWaitOpen(f, access);
    while (pendingIoError() == ioLeaseHeld && pauseForNextTry(d)) {
        ioResult();
        slotWaitOpen(f, access);
    }
}
