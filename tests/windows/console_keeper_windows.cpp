// Runs a program in this console and says whether the console is left as it was found:
// both modes and the output code page.
//   console_keeper <program> [argument...]
// Prints "modes kept" or "modes changed: ..." after the program ends, and ends with its
// status; 2 when no program is given, 1 when it cannot be started. The program's path may
// be a Unix one, as Wine takes them (Z: is the root).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

#include "windows_path.h"

namespace {

struct ConsoleModes {
    DWORD input = 0;
    DWORD output = 0;
    UINT outputCodePage = 0;
};

ConsoleModes readModes() {
    ConsoleModes m;
    GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &m.input);
    GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &m.output);
    m.outputCodePage = GetConsoleOutputCP();
    return m;
}

// Ctrl-C is the program's to act on; this one waits for it to end.
BOOL WINAPI ignoreBreak(DWORD) {
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: console_keeper <program> [argument...]\n", stderr);
        return 2;
    }
    SetConsoleCtrlHandler(ignoreBreak, TRUE);
    const std::string program = windowsPath(argv[1]);
    std::string commandLine = "\"" + program + "\"";
    for (int i = 2; i < argc; ++i)
        commandLine += std::string(" ") + argv[i];
    const ConsoleModes before = readModes();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", program.c_str(), GetLastError());
        return 1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    const ConsoleModes after = readModes();
    if (after.input == before.input && after.output == before.output &&
        after.outputCodePage == before.outputCodePage)
        std::printf("modes kept\r\n");
    else
        std::printf("modes changed: input %lx to %lx, output %lx to %lx, code page %u to %u\r\n",
                    before.input, after.input, before.output, after.output, before.outputCodePage,
                    after.outputCodePage);
    std::fflush(stdout);
    return static_cast<int>(status);
}
