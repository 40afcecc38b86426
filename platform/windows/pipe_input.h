// Standard input from a pipe, read by a thread of its own: a read waits inside the system,
// out of Ctrl-C's reach, until the writer sends something or closes the pipe, so the run
// waits for the reader's event beside its own wake event instead.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>

// True when input is a pipe, its reader started (at the first call).
bool pipeInputStarted(HANDLE input);
// Set while bytes, or the end of the pipe, wait to be taken.
HANDLE pipeInputFilled();
// Takes what the reader read, waiting for it: the bytes taken, or 0 at the end.
long pipeInputRead(char* buffer, size_t size);
