// Writes down what a program's console window shows: the 80x25 cells at the window's top
// left, read back with ReadConsoleOutputW, once the program has drawn and again after each
// key typed to it, and the program's status.
//   console_screen <out-file> <keys> <program> [argument...]
//       runs the program in this console, which it then shares with this one
//   console_screen --attach <out-file> <keys> <file-name>
//       attaches to the console of a program already running alone in its own, found by
//       its file name ("viewer.exe") within 10 s, 3 s after it is found
// <keys> are typed one by one as key events ("-" for none); a "@" sends Ctrl-C to the
// console's processes instead, a "!" Ctrl-Break (which Wine turns into a signal that
// reaches no control handler). A screen is taken once the cells have changed (the first:
// once they show anything) and then stood still for 700 ms, or once the program has ended.
// The file holds, per screen, "screen", 25 rows of text (UTF-8), 25 rows of 80 two-digit
// hex attributes, "cursor <column> <row>" and "running <0|1>"; then
// "attributes <before> <after>" (the console's own colours before the run and after it)
// and "status <n>" (259 for a program still running 10 s after the last key). Ends with 1
// when the program cannot be started or found or the file cannot be written, else 0.
// Paths may be Unix ones (Z: is the root).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "windows_path.h"

namespace {

constexpr int rows = 25;
constexpr int columns = 80;

struct Cells {
    CHAR_INFO cells[rows * columns];
    COORD cursor;
    bool running;
};

bool readCells(HANDLE out, Cells& c) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info))
        return false;
    const COORD topLeft{info.srWindow.Left, info.srWindow.Top};
    SMALL_RECT region{topLeft.X, topLeft.Y, static_cast<SHORT>(topLeft.X + columns - 1),
                      static_cast<SHORT>(topLeft.Y + rows - 1)};
    c.cursor = {static_cast<SHORT>(info.dwCursorPosition.X - topLeft.X + 1),
                static_cast<SHORT>(info.dwCursorPosition.Y - topLeft.Y + 1)};
    return ReadConsoleOutputW(out, c.cells, COORD{columns, rows}, COORD{0, 0}, &region) != 0;
}

bool same(const Cells& a, const Cells& b) {
    for (int i = 0; i < rows * columns; ++i)
        if (a.cells[i].Char.UnicodeChar != b.cells[i].Char.UnicodeChar ||
            a.cells[i].Attributes != b.cells[i].Attributes)
            return false;
    return a.cursor.X == b.cursor.X && a.cursor.Y == b.cursor.Y;
}

bool blank(const Cells& c) {
    for (const CHAR_INFO& cell : c.cells)
        if (cell.Char.UnicodeChar != L' ' && cell.Char.UnicodeChar != 0)
            return false;
    return true;
}

// The cells once they have changed from what they were (or, with from null, once they
// show anything) and then stood still for 700 ms, or once the program has ended; a slow
// start or a slow answer to a key is waited for up to 10 s.
Cells settled(HANDLE out, HANDLE process, const Cells* from) {
    Cells last{};
    readCells(out, last);
    bool changed = from == nullptr ? !blank(last) : !same(last, *from);
    const DWORD started = GetTickCount();
    DWORD stillSince = started;
    for (;;) {
        const bool ended = WaitForSingleObject(process, 100) == WAIT_OBJECT_0;
        Cells now{};
        readCells(out, now);
        if (!same(now, last)) {
            last = now;
            stillSince = GetTickCount();
            changed = true;
        }
        const bool waitedEnough = GetTickCount() - started >= 10000;
        if (ended || ((changed || waitedEnough) && GetTickCount() - stillSince >= 700)) {
            last.running = !ended;
            return last;
        }
    }
}

void writeScreen(FILE* f, const Cells& c) {
    std::fputs("screen\n", f);
    for (int row = 0; row < rows; ++row) {
        char text[columns * 4 + 1];
        std::wstring wide;
        for (int column = 0; column < columns; ++column)
            wide += c.cells[row * columns + column].Char.UnicodeChar;
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), columns, text,
                                              sizeof text - 1, nullptr, nullptr);
        text[bytes < 0 ? 0 : bytes] = '\0';
        std::fprintf(f, "%s\n", text);
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            std::fprintf(f, "%02x", c.cells[row * columns + column].Attributes & 0xFF);
        std::fputc('\n', f);
    }
    std::fprintf(f, "cursor %d %d\nrunning %d\n", c.cursor.X, c.cursor.Y, c.running ? 1 : 0);
}

void typeKey(HANDLE in, char key) {
    INPUT_RECORD records[2]{};
    for (int i = 0; i < 2; ++i) {
        records[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
        k.bKeyDown = i == 0;
        k.wRepeatCount = 1;
        const SHORT vk = VkKeyScanA(key);
        k.wVirtualKeyCode = static_cast<WORD>(vk & 0xFF);
        k.wVirtualScanCode = static_cast<WORD>(MapVirtualKeyA(k.wVirtualKeyCode, 0));
        k.uChar.UnicodeChar = static_cast<WCHAR>(static_cast<unsigned char>(key));
        k.dwControlKeyState = (vk & 0x100) != 0 ? SHIFT_PRESSED : 0;
    }
    DWORD n = 0;
    WriteConsoleInputW(in, records, 2, &n);
}

BOOL WINAPI ignoreBreak(DWORD) {
    return TRUE;
}

DWORD processNamed(const char* name) {
    for (int tries = 0; tries < 100; ++tries) {
        const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32 entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = Process32First(snapshot, &entry); more;
             more = Process32Next(snapshot, &entry)) {
            if (_stricmp(entry.szExeFile, name) == 0) {
                CloseHandle(snapshot);
                return entry.th32ProcessID;
            }
        }
        CloseHandle(snapshot);
        Sleep(100);
    }
    return 0;
}

HANDLE consoleHandle(const char* name) {
    return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    const bool attach = argc > 1 && std::strcmp(argv[1], "--attach") == 0;
    if (argc < (attach ? 5 : 4)) {
        std::fputs("usage: console_screen <out-file> <keys> <program> [argument...]\n"
                   "       console_screen --attach <out-file> <keys> <file-name>\n",
                   stderr);
        return 2;
    }
    char** const args = attach ? argv + 1 : argv;
    SetConsoleCtrlHandler(ignoreBreak, TRUE);
    HANDLE process = nullptr;
    if (attach) {
        const DWORD id = processNamed(args[3]);
        process =
            id != 0 ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id) : nullptr;
        // The program looks at who shares its console as it starts: it is given time to
        // find itself alone before this one joins.
        Sleep(3000);
        FreeConsole();
        if (process == nullptr || !AttachConsole(id)) {
            std::fprintf(stderr, "cannot attach to %s: error %lu\n", args[3], GetLastError());
            return 1;
        }
    }
    const HANDLE in = attach ? consoleHandle("CONIN$") : GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = attach ? consoleHandle("CONOUT$") : GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO before;
    if (!GetConsoleScreenBufferInfo(out, &before)) {
        std::fprintf(stderr, "no console: error %lu\n", GetLastError());
        return 1;
    }
    if (!attach) {
        const std::string program = windowsPath(args[3]);
        std::string commandLine = "\"" + program + "\"";
        for (int i = 4; i < argc; ++i)
            commandLine += std::string(" ") + args[i];
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &startup, &started)) {
            std::fprintf(stderr, "cannot start %s: error %lu\n", program.c_str(), GetLastError());
            return 1;
        }
        process = started.hProcess;
    }
    std::vector<Cells> screens;
    screens.push_back(settled(out, process, nullptr));
    const std::string keys = std::strcmp(args[2], "-") == 0 ? "" : args[2];
    for (char key : keys) {
        if (key == '!')
            GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0);
        else if (key == '@')
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        else
            typeKey(in, key);
        const Cells typedAt = screens.back();
        screens.push_back(settled(out, process, &typedAt));
    }
    WaitForSingleObject(process, 10000);
    DWORD status = 259;
    GetExitCodeProcess(process, &status);
    CONSOLE_SCREEN_BUFFER_INFO after{};
    GetConsoleScreenBufferInfo(out, &after);

    FILE* f = std::fopen(windowsPath(args[1]).c_str(), "wb");
    if (f == nullptr)
        return 1;
    for (const Cells& c : screens)
        writeScreen(f, c);
    std::fprintf(f, "attributes %02x %02x\nstatus %lu\n", before.wAttributes & 0xFF,
                 after.wAttributes & 0xFF, status);
    std::fprintf(f, "window %d %d %d %d buffer %d %d\n", after.srWindow.Left, after.srWindow.Top,
                 after.srWindow.Right, after.srWindow.Bottom, after.dwSize.X, after.dwSize.Y);
    return std::fclose(f) == 0 ? 0 : 1;
}
