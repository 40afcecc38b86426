// The data file VORNAKIL.DAT and its operations. No operation returns a status: each
// failure is kept in the one pending I/O error, which only ioResult clears.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "record.h"

// The name the file is opened by; matched without regard to case.
constexpr std::string_view dataFileName = "vornakil.DAT";

enum class FileAccess { readOnly, readWrite };

struct VornakilFile {
    bool isOpen = false;
    int handle = -1;
    std::string name; // the directory entry opened
    // After an open refused with ioLinkRefused: the link that was not followed, as the name
    // and the links before it spell it ("VORNAKIL.DAT", "game.dat", "sub/chain").
    std::string refusedLink;
    uint16_t seekError = 0; // the error of a seek that left the position unknown, else 0
    // The file position as the last seek and the reads since left it (0 after the open).
    int64_t position = 0;
    // The last writeRecord's own write or sync failed (an error or a short count), so part
    // of the record may be in the file.
    bool writeMayBeTorn = false;
    // The last readRecord was refused because another program locks the slot (Windows and
    // SMB servers enforce such locks; local POSIX file systems and NFS leave them to the
    // programs that take them).
    bool readHeldElsewhere = false;
};

// Pending I/O error codes of our own; any other value is the system's error number.
constexpr uint16_t ioShortRead = 100;
constexpr uint16_t ioShortWrite = 101;
constexpr uint16_t ioNotOpen = 103;
// A link on the way to the file that a run which writes may not follow: it belongs neither to
// the user running the program nor to root, and what it leads to is not its owner's. The
// open fails with it, and names the link in the file object's refusedLink.
constexpr uint16_t ioLinkRefused = 102;
// Another program holds a lease on the file and has been asked to give it up: an open a
// moment later may succeed.
constexpr uint16_t ioLeaseHeld = 104;
// Another program holds the slot with a lock the system enforces (Windows, an SMB share), and
// the write was refused before its first byte: nothing written. Outside the system's error
// numbers.
constexpr uint16_t ioHeldElsewhere = 200;
// Every call of a write succeeded, yet the record read back is another: some other program
// wrote the slot meanwhile. Also a write into a slot the file no longer holds whole, or into
// a file the name no longer leads to (the game saved a new file over it), which is not made
// or is lost; and a write that another program's enforced lock refused once part of it had
// gone, or whose read-back such a lock refused. Outside the system's error numbers.
constexpr uint16_t ioChangedMeanwhile = 201;

// Opens the existing data file in the current directory; never creates it. Only a
// regular file counts, and the open never blocks. For reading and writing, each link on the
// way (the name, the links it leads to, links among the target's folders) is followed only
// when it belongs to the user running the program or to root, or leads to an object of the
// link's own owner.
void openDataFile(VornakilFile& f, FileAccess access);
// Whole records in the file, at most INT32_MAX.
int32_t recordCount(VornakilFile& f);
void seekSlot(VornakilFile& f, int16_t slot);
void readRecord(VornakilFile& f, VornakilRecord& r);
// Stores all 70 bytes or records a failure, and returns only once they are on disk and
// read back, and the name still leads to the file written. Never makes the file longer.
void writeRecord(VornakilFile& f, const VornakilRecord& r);
// After a writeRecord of `written` over `old` in the slot that failed with the record
// perhaps in part in the file (writeMayBeTorn): writes `old` back, but only where the slot
// holds what that write can have stored, every byte the old one or the new one. Anything
// else there is another program's write since, which is never undone: it is left as it is,
// with ioChangedMeanwhile pending.
void putBackRecord(VornakilFile& f, int16_t slot, const VornakilRecord& old,
                   const VornakilRecord& written);
void closeDataFile(VornakilFile& f);

// A lock of one slot's 70 bytes, held by this open of the file: runs of the creator take
// slot 1 in turn, and the viewer never reads a record half written. The game itself may not
// lock at all. Locks leave the pending I/O error alone.
enum class SlotLock { shared, exclusive };
// False only while another open of the file holds a lock in the way. A file system that
// takes no locks counts as locked: the run goes on unlocked.
bool tryLockSlot(VornakilFile& f, int16_t slot, SlotLock kind);
void unlockSlot(VornakilFile& f, int16_t slot);

// Standard output or standard error opened on the data file itself (as by `>> VORNAKIL.DAT`):
// nothing but a record may ever be written to it, so a run ends before it writes anything.
struct StreamsOnDataFile {
    bool output = false;
    bool error = false;
};
StreamsOnDataFile standardStreamsOnDataFile();
// The line saying so, without the program's name and the line end.
std::string outputIntoDataFileLine(const StreamsOnDataFile& on);

// Returns the pending I/O error and clears it.
uint16_t ioResult();
// The pending I/O error, left pending; 0 when there is none.
uint16_t pendingIoError();
