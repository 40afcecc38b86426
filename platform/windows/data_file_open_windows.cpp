// The calls the data file's open is made of, on Windows. The handle lives in the file
// object's int: Windows keeps its handles within 32 bits (HandleToLong and LongToHandle),
// and INVALID_HANDLE_VALUE is the closed file's -1.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "file_primitives.h"
#include "long_path.h"
#include "open_primitives.h"
#include "utf8_names.h"
#include "windows_error.h"

namespace {

uint16_t lastError() {
    return windowsIoError(GetLastError());
}

// The name in the current folder as a long full path: a relative name is refused once the
// current folder and it come to 260 characters, a long one at any depth. Empty, with the
// system's error left for GetLastError, when there is none.
std::wstring fullPathOf(const std::string& name) {
    const std::wstring wide(name.begin(), name.end());
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0)
            return {};
        if (n < full.size()) {
            full.resize(n);
            return longFormOf(full);
        }
        full.resize(n); // the size asked for, the terminating zero included
    }
}

// Holds nothing open: the open finds the name again. A name whose attributes cannot be
// read is left for the open to judge.
uint16_t lookAt(const std::string& name, HeldName& held) {
    held = {};
    const std::wstring path = fullPathOf(name);
    if (path.empty())
        return lastError();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    held.kind = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? ObjectKind::folder
                    : ObjectKind::regular;
    held.path = utf8Of(path);
    return 0;
}

// The game has the file open while it runs: both may read and write beside us.
uint16_t openHeld(HeldName& held, FileAccess access, int& handle) {
    const DWORD wanted =
        access == FileAccess::readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    const HANDLE h =
        CreateFileW(wideOf(held.path.c_str()).c_str(), wanted, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    handle = HandleToLong(h);
    return 0;
}

// A device or a pipe is no file on a disk. Its identity is not asked for: the name is
// found again by the open, not held.
uint16_t kindOf(int handle, ObjectKind& kind, FileIdentity& id) {
    kind = GetFileType(LongToHandle(handle)) == FILE_TYPE_DISK ? ObjectKind::regular
                                                               : ObjectKind::other;
    id = {};
    return 0;
}

uint16_t nothingToFinish(int) {
    return 0;
}

uint16_t heldIdentity(const HeldName& held, FileIdentity& id) {
    return systemCall::nameIdentity(held.path.c_str(), id);
}

void nothingHeld(HeldName&) {}

uint16_t closeHandle(int handle) {
    return CloseHandle(LongToHandle(handle)) ? 0 : lastError();
}

bool leadsNowhere(uint16_t error) {
    return error == ERROR_FILE_NOT_FOUND;
}

} // namespace

// Names on Windows match without regard to case already: no folder is listed.
OpenPrimitives openPrimitives = {lookAt,
                                 nullptr,
                                 openHeld,
                                 kindOf,
                                 nothingToFinish,
                                 heldIdentity,
                                 nothingHeld,
                                 closeHandle,
                                 true,
                                 ERROR_FILE_NOT_FOUND,
                                 leadsNowhere,
                                 0};
