// The raider file VORNAKIL.DAT: its 70-byte record, and the file operations with their
// pending I/O error. No operation returns a status: each failure is kept in the pending
// error, which only ioResult clears.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int recordSize = 70;
constexpr int shortStringCapacity = 25;

// A length byte and 25 character bytes. All 26 bytes are kept as read, so that an
// assignment changes only the length and the characters it stores.
struct ShortString {
    uint8_t bytes[shortStringCapacity + 1] = {};
};

// The value: as many characters as the length byte gives, at most 25.
std::string_view shortStringValue(const ShortString& s);
// Stores the length (cut to 25) and that many characters; the rest of the field stays.
void assignShortString(ShortString& s, std::string_view value);

struct VornakilRecord {
    ShortString name;
    ShortString ship;
    int16_t location = 0;
    int16_t fighters = 0;
    int16_t shields = 0;
    int16_t corbomite = 0;
    int16_t destination = 0;
    int16_t grudge1 = 0;
    int16_t grudge2 = 0;
    int16_t grudge3 = 0;
    int16_t attitude = 0;
};

// Little-endian, byte by byte.
void decodeRecord(const uint8_t (&bytes)[recordSize], VornakilRecord& r);
void encodeRecord(const VornakilRecord& r, uint8_t (&bytes)[recordSize]);

// The name the file is opened by; matched without regard to case.
constexpr std::string_view dataFileName = "vornakil.DAT";

enum class FileAccess { readOnly, readWrite };

struct VornakilFile {
    bool isOpen = false;
    int handle = -1;
    int recordSize = ::recordSize;
    uint16_t seekError = 0; // the error of a seek that left the position unknown, else 0
};

// Pending I/O error codes of our own; any other value is the system's error number.
constexpr uint16_t ioShortRead = 100;
constexpr uint16_t ioShortWrite = 101;
constexpr uint16_t ioNotOpen = 103;

// Opens the existing data file in the current directory; never creates it. Only a
// regular file counts, and the open never blocks.
void openDataFile(VornakilFile& f, FileAccess access);
int32_t recordCount(VornakilFile& f);
void seekSlot(VornakilFile& f, int16_t slot);
void readRecord(VornakilFile& f, VornakilRecord& r);
// Stores all 70 bytes or records a failure, and returns only once they are on disk.
void writeRecord(VornakilFile& f, const VornakilRecord& r);
void closeDataFile(VornakilFile& f);

// Returns the pending I/O error and clears it.
uint16_t ioResult();

// Where a checked call stands in the program, shown in the run-time error report.
struct CodeLocation {
    uint16_t segment;
    uint16_t offset;
};
// With an error pending: gives the terminal back, writes the run-time error report and
// ends the program with the error's low 8 bits as its status.
void checkIo(CodeLocation at);
// The report line, CR LF included: "Runtime error 100 at 0001:002A.\r\n".
std::string runtimeErrorLine(uint16_t error, CodeLocation at);
