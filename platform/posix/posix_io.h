// Whole reads and writes on a descriptor, the one transfer loop of the program: a transfer
// goes on after a signal and after a short count until every byte has moved, the file ends
// or the system refuses.
#pragma once

#include <sys/types.h>

#include <cstddef>

// How a whole transfer ended: the bytes moved, and the errno of the call that failed, or
// 0. Fewer bytes than asked with error 0 is a read that met the end of the file, or a
// write that stored nothing.
struct IoOutcome {
    size_t bytes = 0;
    int error = 0;
    bool shortCount = false; // some call moved fewer bytes than it was asked to
};

inline bool complete(const IoOutcome& o, size_t size) {
    return o.error == 0 && o.bytes == size;
}

// At offset when it is not negative, leaving the file position alone; else at the file
// position, which moves on by the bytes moved.
IoOutcome readWhole(int fd, void* buffer, size_t size, off_t offset = -1);
IoOutcome writeWhole(int fd, const void* data, size_t size, off_t offset = -1);
// As writeWhole at the file position, for output that a signal may cut short: stop() is
// asked before each call and after one that was interrupted or found no room (EAGAIN);
// when it holds, the transfer ends there with error EINTR.
IoOutcome writeWholeUnless(int fd, const void* data, size_t size, bool (*stop)());
