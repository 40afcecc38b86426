// Waiting for the data file: for a slot's lock, and for the open while another program gives
// up its lease on the file. These waits are the console's like any other: Ctrl-C and the
// signals that end a run end them too, and a resize does not cut them short. Every wait is
// bounded, so that another program holding a lock for long never freezes a run.
#pragma once

#include <chrono>
#include <cstdint>

#include "data_file.h"

// Tries for the lock until it is held, or until longestMs have passed on the monotonic clock
// since the wait began: the time inside each try counts as well as the pauses between tries,
// and no try starts after that deadline. Time the run spends stopped (Ctrl-Z, then fg) does
// not count. True once it is held, or when the file system refuses locks; false when another
// open of the file holds it still.
bool waitForSlotLock(VornakilFile& f, int16_t slot, SlotLock kind, int longestMs);

// Opens the data file as openDataFile does, trying again while another program holds a lease
// on it and is giving it up, to the same kind of deadline longestMs from the first open.
void openDataFileWaiting(VornakilFile& f, FileAccess access, int longestMs);

// The pause between tries: the console's pause, or a test's stand-in.
extern void (*slotWaitPause)(int ms);
// The clock every wait is measured by: the monotonic clock, or a test's stand-in.
extern std::chrono::steady_clock::time_point (*slotWaitNow)();
// The open the lease wait tries: openDataFile, or a test's stand-in.
extern void (*slotWaitOpen)(VornakilFile& f, FileAccess access);
