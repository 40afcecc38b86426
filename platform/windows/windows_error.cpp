/*
 * Turns a Windows error number into a 16-bit code or a line of message text, and the running
 * program's path into a short name. The functions share no state and work in fixed local buffers.
 */
#include "windows_error.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

uint16_t windowsIoError(unsigned long error) {
    if (error == 0)
        return ERROR_GEN_FAILURE;
    return error > 0xFFFF ? uint16_t{0xFFFF} : static_cast<uint16_t>(error);
}

std::string windowsErrorText(unsigned long error) {
    char text[256];
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    // System texts end in a full stop and a line break; trimming both lets the number follow on
    // the same line.
    while (n > 0 &&
           (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ' || text[n - 1] == '.'))
        --n;
    if (n == 0)
        return "error " + std::to_string(error);
    return std::string(text, n) + " (error " + std::to_string(error) + ")";
}

std::string windowsProgramName() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path too long for the buffer returns n equal to its size, and a failure returns 0; both
    // give an empty name.
    std::string name(path, n < sizeof path ? n : 0);
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    if (name.size() > 4 && _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
        name.resize(name.size() - 4);
    return name;
}
