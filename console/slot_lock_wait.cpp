#include "slot_lock_wait.h"

#include <algorithm>
#include <chrono>

#include "console.h"

void (*slotWaitPause)(int ms) = pause;
std::chrono::steady_clock::time_point (*slotWaitNow)() = std::chrono::steady_clock::now;
void (*slotWaitOpen)(VornakilFile& f, FileAccess access) = openDataFile;

namespace {

using Clock = std::chrono::steady_clock;

// Another run holds the slot only for a read or a write and its sync.
constexpr int retryMs = 5;
// A pause that took longer than this was a stop (Ctrl-Z, then fg), not a wait.
constexpr Clock::duration longestPause = std::chrono::seconds(1);

// One pause between tries, as long as the clock says it took: a system whose sleeps round
// up to its clock tick (about 15.6 ms on Windows) waits no longer in all for it.
Clock::duration pauseBetweenTries() {
    const Clock::time_point started = Clock::now();
    slotWaitPause(retryMs);
    return std::min(Clock::now() - started, longestPause);
}

} // namespace

bool waitForSlotLock(VornakilFile& f, int16_t slot, SlotLock kind, int longestMs) {
    const Clock::duration longest = std::chrono::milliseconds(longestMs);
    for (Clock::duration waited{}; !tryLockSlot(f, slot, kind); waited += pauseBetweenTries()) {
        if (waited >= longest)
            return false;
    }
    return true;
}

void openDataFileWaiting(VornakilFile& f, FileAccess access, int longestMs) {
    const Clock::duration longest = std::chrono::milliseconds(longestMs);
    openDataFile(f, access);
    for (Clock::duration waited{}; pendingIoError() == ioLeaseHeld && waited < longest;) {
        ioResult();
        waited += pauseBetweenTries();
        openDataFile(f, access);
    }
}
