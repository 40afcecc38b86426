#include "standard_descriptors.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "file_primitives.h"
#include "windows_error.h"

namespace {

const char* const handleNames[] = {"standard input", "standard output", "standard error"};
const DWORD standardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};

bool missing(HANDLE h) {
    return h == nullptr || h == INVALID_HANDLE_VALUE;
}

void reportFailure(int which, unsigned long error) {
    const std::string line = windowsProgramName() + ": " + handleNames[which] +
                             " is closed and NUL cannot be opened: " + windowsErrorText(error) +
                             "\r\n";
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    DWORD written = 0;
    if (!missing(err))
        WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

} // namespace

// A program started without one of its standard handles gets NUL in its place, so that
// nothing written to it goes astray.
int openStandardDescriptors() {
    for (int which = 0; which <= 2; ++which) {
        if (!missing(GetStdHandle(standardHandles[which])))
            continue;
        const HANDLE nul =
            CreateFileA("NUL", which == 0 ? GENERIC_READ : GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (nul == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            reportFailure(which, error);
            return static_cast<int>(windowsIoError(error));
        }
        SetStdHandle(standardHandles[which], nul);
    }
    return 0;
}

void systemCall::sayOnStandardStream(int stream, const char* text) {
    const std::string line = windowsProgramName() + ": " + text + "\r\n";
    const HANDLE h = GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD written = 0;
    if (!missing(h))
        WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}
