// The system calls the data file's rules are made of, one set per platform. Each entry makes
// its call and nothing more, and answers with the pending I/O error it would record (0 when
// the call succeeded); the rules themselves (data_file_rules.cpp) are written once, over
// them. A test may replace any entry, to make one call fail or answer as a system might,
// and puts the set back after.
#pragma once

#include <cstddef>
#include <cstdint>

#include "whole_transfer.h"

// Which file an open handle or a name stands for: the device and the file's number on it
// (inode, or Windows' volume serial number and file index), and how many names it has.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t file = 0;
    uint64_t links = 0;
};

inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.file == b.file;
}

enum class RangeLock { locked, heldElsewhere, unsupported };

struct FilePrimitives {
    uint16_t (*seekTo)(int handle, int64_t offset);
    uint16_t (*position)(int handle, int64_t& offset);
    uint16_t (*size)(int handle, int64_t& bytes);
    // At the file position, which moves on by the bytes moved.
    Moved (*readHere)(int handle, uint8_t* bytes, size_t size);
    Moved (*writeHere)(int handle, const uint8_t* bytes, size_t size);
    Moved (*readAt)(int handle, uint8_t* bytes, size_t size, int64_t offset);
    // Until what was written is on the disk.
    uint16_t (*sync)(int handle);
    // Makes sure a write of the range can store all of it: refuses a range past the file
    // size limit, and gives the range its blocks where the file has none there yet (a
    // hole), so that a full disk refuses the write before its first byte rather than
    // inside it. A file system that cannot set blocks aside is no failure.
    uint16_t (*reserve)(int handle, int64_t start, int64_t length);
    RangeLock (*lockRange)(int handle, int64_t start, int64_t length, bool exclusive);
    void (*unlockRange)(int handle, int64_t start, int64_t length);
    uint16_t (*close)(int handle);
    uint16_t (*identity)(int handle, FileIdentity& id);
    // The file a name leads to now; none (an identity of zeros) when the name is gone.
    uint16_t (*nameIdentity)(const char* name, FileIdentity& id);
    // The file the data file's name leads to, found as the open finds it; none when there
    // is no such file.
    uint16_t (*dataFileIdentity)(FileIdentity& id);
    // The file on standard output (1) or standard error (2); none when it is no file on a
    // disk (a terminal, a pipe).
    uint16_t (*standardStreamIdentity)(int stream, FileIdentity& id);
    void (*sayOnStandardStream)(int stream, const char* text);
};

// This platform's calls, each platform's own.
namespace systemCall {
uint16_t seekTo(int handle, int64_t offset);
uint16_t position(int handle, int64_t& offset);
uint16_t size(int handle, int64_t& bytes);
Moved readHere(int handle, uint8_t* bytes, size_t size);
Moved writeHere(int handle, const uint8_t* bytes, size_t size);
Moved readAt(int handle, uint8_t* bytes, size_t size, int64_t offset);
// What a read or write answers when the system refuses it with `error` (errno, or Windows'
// error number): whether another program's lock on the range refused it is for the platform
// to tell.
Moved failedTransfer(uint32_t error);
uint16_t sync(int handle);
uint16_t reserve(int handle, int64_t start, int64_t length);
RangeLock lockRange(int handle, int64_t start, int64_t length, bool exclusive);
void unlockRange(int handle, int64_t start, int64_t length);
uint16_t closeFile(int handle);
uint16_t identity(int handle, FileIdentity& id);
uint16_t nameIdentity(const char* name, FileIdentity& id);
uint16_t standardStreamIdentity(int stream, FileIdentity& id);
// Writes the line, after the program's name, on standard output (1) or standard error (2).
void sayOnStandardStream(int stream, const char* text);
} // namespace systemCall

// The file the data file's name leads to, found by the name search as the open finds it.
uint16_t foundDataFileIdentity(FileIdentity& id);

// The calls the rules make: this platform's, unless a test has put others in their place.
extern FilePrimitives filePrimitives;
