// Waiting for the data file: for a slot's lock, and for the open while another program gives
// up its lease on the file. Waiting for a slot's lock, as the console waits for anything: Ctrl-C and the signals that
// end a run end this wait too, and a resize does not cut it short. Every wait is bounded,
// so that another program holding a lock for long never freezes a run.
#pragma once

#include <cstdint>

#include "data_file.h"

// Tries for the lock until it is held, or for about longestMs: the time the pauses between
// tries took by a monotonic clock, so that a pause longer than asked counts as long as it
// took, and a run that is stopped meanwhile does not count the stop. True once
// it is held, or when the file system refuses locks; false when another open of the file
// holds it still.
bool waitForSlotLock(VornakilFile& f, int16_t slot, SlotLock kind, int longestMs);

// Opens the data file as openDataFile does, trying again for about longestMs while another
// program holds a lease on it and is giving it up.
void openDataFileWaiting(VornakilFile& f, FileAccess access, int longestMs);

// The pause between tries: the console's pause, or a test's stand-in.
extern void (*slotWaitPause)(int ms);
