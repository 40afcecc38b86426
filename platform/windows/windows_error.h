// The Windows error numbers as the programs pass them on, and their text for a message.
#pragma once

#include <cstdint>
#include <string>

// GetLastError's number as the pending I/O error: passed on unchanged (2 file not found,
// 3 path not found, 4 too many open files, 5 access denied, 32 sharing violation, 33 lock
// violation, 112 disk full), as none of the file calls gives one beyond 16 bits; one that
// did would show as 65535. 0, a failure without a number, counts as 31 (a device that
// does not work).
uint16_t windowsIoError(unsigned long error);
// The system's text for an error, without its line end; the number when it has none.
std::string windowsErrorText(unsigned long error);
// The program's file name without its folder and ".exe", for messages.
std::string windowsProgramName();
