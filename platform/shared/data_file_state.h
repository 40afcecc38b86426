// What every platform's data file shares: the one pending I/O error, and the checks each
// file operation makes before it touches the system. For the platforms' workings only.
#pragma once

#include <cstdint>

#include "data_file.h"

// Records a failure as the pending I/O error, over any one before it.
void failIo(uint16_t error);
// False, with ioNotOpen pending, when the file is not open.
bool requireOpen(const VornakilFile& f);
// After a failed seek a read or a write would take whichever slot the last transfer left
// the position at (slot 0 after the open), so until a seek succeeds they fail as it did:
// false, with the seek's error pending.
bool positionKnown(const VornakilFile& f);
