// The one transfer loop of the program, over a call that moves bytes: the data file's
// reads and writes and those of the standard descriptors alike. Pure.
#pragma once

#include <cstddef>
#include <cstdint>

// What one call moved: the bytes (0 at the end of the file, or a write that stored
// nothing), or the error of a call that failed. heldElsewhere: refused because another
// program locks the range, which Windows and SMB servers enforce.
struct Moved {
    size_t bytes = 0;
    uint16_t error = 0;
    bool heldElsewhere = false;
};

// How a whole transfer ended: as the call that ended it had it, with every byte moved
// counted, and whether some call moved fewer bytes than it was asked to.
struct Transfer {
    size_t bytes = 0;
    uint16_t error = 0;
    bool heldElsewhere = false;
    bool shortCount = false;
};

inline bool complete(const Transfer& t, size_t size) {
    return t.error == 0 && t.bytes == size;
}

// Calls `call` for the rest, starting `done` bytes in, until every byte has moved, a call
// fails or one moves nothing: the end of the file for a read, and for a write, trying
// again would spin for ever. A call interrupted before it moved anything makes it again
// itself: only the call knows which interruptions end the transfer.
template <typename Call> Transfer transferWhole(size_t size, Call call) {
    Transfer t;
    while (t.bytes < size) {
        const Moved m = call(t.bytes);
        if (m.error != 0) {
            t.error = m.error;
            t.heldElsewhere = m.heldElsewhere;
            break;
        }
        if (m.bytes == 0)
            break;
        t.bytes += m.bytes;
        t.shortCount = t.shortCount || t.bytes < size;
    }
    return t;
}
