#include "slot_lock_wait.h"

#include "console.h"

namespace {

// Another run holds the slot only for a read or a write and its sync.
constexpr int retryMs = 5;

} // namespace

void waitForSlotLock(VornakilFile& f, int16_t slot, SlotLock kind) {
    while (!tryLockSlot(f, slot, kind))
        pause(retryMs);
}
