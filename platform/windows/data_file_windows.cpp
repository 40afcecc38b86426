#include "data_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <string>

#include "data_file_state.h"
#include "windows_error.h"

// The handle lives in the file object's int: Windows keeps its handles within 32 bits
// (HandleToLong and LongToHandle), and INVALID_HANDLE_VALUE is the closed file's -1.

namespace {

void failWithLastError() {
    failIo(windowsIoError(GetLastError()));
}

HANDLE handleOf(const VornakilFile& f) {
    return LongToHandle(f.handle);
}

// Reads up to size bytes, at offset when one is given (the position then ends behind what
// was read). Returns false with the error set when a read fails; got counts what came.
bool readWhole(HANDLE h, uint8_t* bytes, DWORD size, DWORD& got, const LONGLONG* offset = nullptr) {
    got = 0;
    while (got < size) {
        OVERLAPPED at{};
        if (offset != nullptr) {
            const LONGLONG o = *offset + got;
            at.Offset = static_cast<DWORD>(o & 0xFFFFFFFF);
            at.OffsetHigh = static_cast<DWORD>(o >> 32);
        }
        DWORD n = 0;
        if (!ReadFile(h, bytes + got, size - got, &n, offset != nullptr ? &at : nullptr)) {
            if (GetLastError() == ERROR_HANDLE_EOF)
                return true;
            return false;
        }
        if (n == 0)
            return true;
        got += n;
    }
    return true;
}

} // namespace

// Names on Windows match without regard to case already, so the one name finds any
// spelling. A folder of that name is no data file.
void openDataFile(VornakilFile& f, FileAccess access) {
    if (f.isOpen)
        closeDataFile(f);
    f.recordSize = ::recordSize;
    const std::string name(dataFileName);
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        failIo(ERROR_FILE_NOT_FOUND);
        return;
    }
    const DWORD wanted =
        access == FileAccess::readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // The game has the file open while it runs: both may read and write beside us.
    const HANDLE h = CreateFileA(name.c_str(), wanted, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failWithLastError();
        return;
    }
    // A device or a pipe under that name is no data file either.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        failIo(ERROR_FILE_NOT_FOUND);
        return;
    }
    f.handle = HandleToLong(h);
    f.isOpen = true;
    f.seekError = 0;
}

int32_t recordCount(VornakilFile& f) {
    if (!requireOpen(f))
        return 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(f), &size)) {
        failWithLastError();
        return 0;
    }
    return static_cast<int32_t>(size.QuadPart / recordSize);
}

void seekSlot(VornakilFile& f, int16_t slot) {
    if (!requireOpen(f))
        return;
    LARGE_INTEGER position{};
    position.QuadPart = int32_t{slot} * recordSize;
    if (!SetFilePointerEx(handleOf(f), position, nullptr, FILE_BEGIN)) {
        failWithLastError();
        f.seekError = pendingIoError();
        return;
    }
    f.seekError = 0;
}

void readRecord(VornakilFile& f, VornakilRecord& r) {
    if (!requireOpen(f) || !positionKnown(f))
        return;
    uint8_t bytes[recordSize];
    DWORD got = 0;
    if (!readWhole(handleOf(f), bytes, sizeof bytes, got)) {
        failWithLastError();
        return;
    }
    if (got != sizeof bytes) {
        failIo(ioShortRead);
        return;
    }
    decodeRecord(bytes, r);
}

void writeRecord(VornakilFile& f, const VornakilRecord& r) {
    f.writeMayBeTorn = false;
    if (!requireOpen(f) || !positionKnown(f))
        return;
    const HANDLE h = handleOf(f);
    uint8_t bytes[recordSize];
    encodeRecord(r, bytes);
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(h, LARGE_INTEGER{}, &start, FILE_CURRENT)) {
        failWithLastError();
        return;
    }
    DWORD put = 0;
    bool shortCount = false;
    while (put < sizeof bytes) {
        DWORD n = 0;
        if (!WriteFile(h, bytes + put, sizeof bytes - put, &n, nullptr)) {
            f.writeMayBeTorn = true;
            failWithLastError();
            return;
        }
        if (n == 0) {
            f.writeMayBeTorn = true;
            failIo(ioShortWrite);
            return;
        }
        shortCount = shortCount || n < sizeof bytes - put;
        put += n;
    }
    // Only a record on disk counts as written.
    if (!FlushFileBuffers(h)) {
        f.writeMayBeTorn = true;
        failWithLastError();
        return;
    }
    // Read back: another record there is another program's, written meanwhile.
    uint8_t stored[recordSize];
    DWORD got = 0;
    if (!readWhole(h, stored, sizeof stored, got, &start.QuadPart)) {
        failWithLastError();
    } else if (got != sizeof stored || std::memcmp(stored, bytes, sizeof stored) != 0) {
        f.writeMayBeTorn = shortCount;
        failIo(shortCount ? ioShortWrite : ioChangedMeanwhile);
    }
}

void closeDataFile(VornakilFile& f) {
    if (!requireOpen(f))
        return;
    if (!CloseHandle(handleOf(f)))
        failWithLastError();
    f.seekError = 0;
    f.handle = -1;
    f.isOpen = false;
}

namespace {

OVERLAPPED slotRange(int16_t slot) {
    OVERLAPPED at{};
    const LONGLONG start = LONGLONG{slot} * recordSize;
    at.Offset = static_cast<DWORD>(start & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(start >> 32);
    return at;
}

} // namespace

bool tryLockSlot(VornakilFile& f, int16_t slot, SlotLock kind) {
    if (!f.isOpen)
        return true;
    OVERLAPPED at = slotRange(slot);
    const DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (kind == SlotLock::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handleOf(f), flags, 0, recordSize, 0, &at))
        return true;
    // Any other refusal (a file system without locks) leaves the run to go on unlocked.
    const DWORD error = GetLastError();
    return error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING;
}

void unlockSlot(VornakilFile& f, int16_t slot) {
    if (!f.isOpen)
        return;
    OVERLAPPED at = slotRange(slot);
    UnlockFileEx(handleOf(f), 0, recordSize, 0, &at);
}
