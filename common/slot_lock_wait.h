// Waiting for a slot's lock, as the console waits for anything: Ctrl-C and the signals that
// end a run end this wait too, and a resize does not cut it short.
#pragma once

#include <cstdint>

#include "datafile.h"

void waitForSlotLock(VornakilFile& f, int16_t slot, SlotLock kind);
