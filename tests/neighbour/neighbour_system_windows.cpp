#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "neighbour_system.h"

namespace {

constexpr const char* caseVariable = "VORNAKIL_NEIGHBOUR_CASE";

HANDLE lockHolder = INVALID_HANDLE_VALUE;

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers do not name.
constexpr uint16_t diskQuotaExceeded = 1295;

std::wstring thisProgram() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return path;
}

} // namespace

ChildEnd runInChild(const RunCase& c, const std::string& folder, const std::string& output) {
    ChildEnd end;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const HANDLE out = CreateFileW(std::filesystem::path(output).wstring().c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return end;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = INVALID_HANDLE_VALUE;
    start.hStdOutput = out;
    start.hStdError = out;
    std::wstring command =
        L"\"" + thisProgram() + L"\" --gtest_filter=NeighbourLoopChild.* --gtest_brief=1";
    SetEnvironmentVariableA(caseVariable, caseText(c).c_str());
    PROCESS_INFORMATION child{};
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       std::filesystem::path(folder).wstring().c_str(), &start, &child);
    SetEnvironmentVariableA(caseVariable, nullptr);
    CloseHandle(out);
    if (!started)
        return end;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    end.started = true;
    // An exception that ended it (an access violation, say) leaves its NTSTATUS.
    end.exited = status < 0xC0000000;
    end.status = static_cast<int>(status);
    return end;
}

std::string caseGivenToChild() {
    const char* text = std::getenv(caseVariable);
    return text != nullptr ? text : "";
}

bool takeLockElsewhere(const char* name) {
    const HANDLE h =
        CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED at{};
    at.Offset = 70;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 70, 0, &at)) {
        CloseHandle(h);
        return false;
    }
    lockHolder = h;
    return true;
}

void releaseLockElsewhere() {
    if (lockHolder != INVALID_HANDLE_VALUE)
        CloseHandle(lockHolder);
    lockHolder = INVALID_HANDLE_VALUE;
}

bool renameOver(const char* from, const char* to) {
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool linksCanBeSwapped() {
    return false;
}

bool swapLink(const char*, const char*) {
    return false;
}

bool killCanBeTried() {
    return false;
}

void killThisProcess() {
    TerminateProcess(GetCurrentProcess(), 137);
    std::abort();
}

uint16_t failureCode(Failure f) {
    switch (f) {
    case Failure::io:
        return ERROR_IO_DEVICE;
    case Failure::noSpace:
        return ERROR_DISK_FULL;
    case Failure::quota:
        return diskQuotaExceeded;
    case Failure::tooLarge:
        return ERROR_FILE_TOO_LARGE;
    case Failure::heldElsewhere:
        return ERROR_LOCK_VIOLATION;
    }
    return ERROR_IO_DEVICE;
}
