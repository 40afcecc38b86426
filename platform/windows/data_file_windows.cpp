// The data file's calls on Windows but the open's (data_file_open_windows.cpp). The handle
// lives in the file object's int: Windows keeps its handles within 32 bits.
// The programs are built against Windows 7's interface; this file alone also names the
// FileIdInfo class of Windows 8, which only the fallback for Wine's standard handles asks
// for (on Windows 7 that call fails, as for any handle that is no file).
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0602
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>
#include <string>

#include "file_primitives.h"
#include "utf8_names.h"
#include "windows_error.h"

namespace systemCall {

static uint16_t lastErrorOr(bool ok) {
    return ok ? 0 : windowsIoError(GetLastError());
}

static HANDLE handleOf(int handle) {
    return LongToHandle(handle);
}

static OVERLAPPED at(int64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

Moved failedTransfer(uint32_t error) {
    Moved m;
    m.error = windowsIoError(error);
    m.heldElsewhere = error == ERROR_LOCK_VIOLATION;
    return m;
}

// The end of the file is no failure: it moves nothing.
static Moved moved(BOOL ok, DWORD n) {
    if (ok)
        return {n, 0, false};
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF ? Moved{} : failedTransfer(error);
}

uint16_t seekTo(int handle, int64_t offset) {
    LARGE_INTEGER position{};
    position.QuadPart = offset;
    return lastErrorOr(SetFilePointerEx(handleOf(handle), position, nullptr, FILE_BEGIN));
}

uint16_t position(int handle, int64_t& offset) {
    LARGE_INTEGER now{};
    const BOOL ok = SetFilePointerEx(handleOf(handle), LARGE_INTEGER{}, &now, FILE_CURRENT);
    offset = now.QuadPart;
    return lastErrorOr(ok);
}

uint16_t size(int handle, int64_t& bytes) {
    LARGE_INTEGER s{};
    const BOOL ok = GetFileSizeEx(handleOf(handle), &s);
    bytes = s.QuadPart;
    return lastErrorOr(ok);
}

Moved readHere(int handle, uint8_t* bytes, size_t size) {
    DWORD n = 0;
    const BOOL ok = ReadFile(handleOf(handle), bytes, static_cast<DWORD>(size), &n, nullptr);
    return moved(ok, n);
}

Moved writeHere(int handle, const uint8_t* bytes, size_t size) {
    DWORD n = 0;
    const BOOL ok = WriteFile(handleOf(handle), bytes, static_cast<DWORD>(size), &n, nullptr);
    return moved(ok, n);
}

// The position ends behind what was read.
Moved readAt(int handle, uint8_t* bytes, size_t size, int64_t offset) {
    OVERLAPPED o = at(offset);
    DWORD n = 0;
    const BOOL ok = ReadFile(handleOf(handle), bytes, static_cast<DWORD>(size), &n, &o);
    return moved(ok, n);
}

uint16_t sync(int handle) {
    return lastErrorOr(FlushFileBuffers(handleOf(handle)));
}

// Windows sets no limit on a file's size. A data file made sparse on purpose is left to the
// write to find out.
uint16_t reserve(int, int64_t, int64_t) {
    return 0;
}

RangeLock lockRange(int handle, int64_t start, int64_t length, bool exclusive) {
    OVERLAPPED o = at(start);
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handleOf(handle), flags, 0, static_cast<DWORD>(length), 0, &o))
        return RangeLock::locked;
    // Any other refusal: a file system without locks.
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? RangeLock::heldElsewhere
                                                                      : RangeLock::unsupported;
}

void unlockRange(int handle, int64_t start, int64_t length) {
    OVERLAPPED o = at(start);
    UnlockFileEx(handleOf(handle), 0, static_cast<DWORD>(length), 0, &o);
}

uint16_t closeFile(int handle) {
    return lastErrorOr(CloseHandle(handleOf(handle)));
}

static uint16_t identityOfHandle(HANDLE h, FileIdentity& id) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info)) {
        id = {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow,
              info.nNumberOfLinks};
        return 0;
    }
    // Wine answers only this for a file it was handed as a standard handle, and cannot tell
    // its volume: 0.
    FILE_ID_INFO ids{};
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(h, FileIdInfo, &ids, sizeof ids) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return lastErrorOr(false);
    uint64_t file = 0;
    std::memcpy(&file, ids.FileId.Identifier, sizeof file);
    id = {ids.VolumeSerialNumber, file, standard.NumberOfLinks};
    return 0;
}

uint16_t identity(int handle, FileIdentity& id) {
    return identityOfHandle(handleOf(handle), id);
}

// Opened for no access at all, beside any other program's open.
static uint16_t pathIdentity(const std::wstring& path, FileIdentity& id) {
    const HANDLE h =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    id = {};
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? 0
                   : windowsIoError(error);
    }
    const uint16_t error = identityOfHandle(h, id);
    CloseHandle(h);
    return error;
}

uint16_t nameIdentity(const char* name, FileIdentity& id) {
    return pathIdentity(wideOf(name), id);
}

uint16_t standardStreamIdentity(int stream, FileIdentity& id) {
    id = {};
    const HANDLE h = GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK)
        identityOfHandle(h, id);
    return 0;
}

} // namespace systemCall
