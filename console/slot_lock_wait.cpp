#include "slot_lock_wait.h"

#include "console.h"

namespace {

// Another run holds the slot only for a read or a write and its sync.
constexpr int retryMs = 5;

} // namespace

bool waitForSlotLock(VornakilFile& f, int16_t slot, SlotLock kind, int longestMs) {
    for (int waitedMs = 0; !tryLockSlot(f, slot, kind); waitedMs += retryMs) {
        if (waitedMs >= longestMs)
            return false;
        pause(retryMs);
    }
    return true;
}

void openDataFileWaiting(VornakilFile& f, FileAccess access, int longestMs) {
    openDataFile(f, access);
    for (int waitedMs = 0; pendingIoError() == ioLeaseHeld && waitedMs < longestMs;
         waitedMs += retryMs) {
        ioResult();
        pause(retryMs);
        openDataFile(f, access);
    }
}
