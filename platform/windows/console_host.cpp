#include "console_host.h"

#include <string_view>

#include "tty.h"

bool underWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

namespace {

// Wine's console window picks a font to draw its cells with; its console on a terminal has
// none to pick, and tells a font of no size.
bool wineConsoleWindow(HANDLE output) {
    CONSOLE_FONT_INFOEX font{};
    font.cbSize = sizeof font;
    return GetCurrentConsoleFontEx(output, FALSE, &font) && font.dwFontSize.Y > 0;
}

} // namespace

bool setVirtualTerminalMode(HANDLE output, DWORD mode) {
    if (virtualTerminalRefused() || (underWine() && wineConsoleWindow(output)))
        return false;
    return SetConsoleMode(output, mode) != 0;
}

namespace {

bool ownConsole = false;

bool modifierAlone(WORD virtualKey) {
    switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
        return true;
    default:
        return false;
    }
}

} // namespace

void noteOwnConsole(HANDLE output) {
    DWORD processes[2];
    DWORD mode = 0;
    ownConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
                 GetConsoleMode(output, &mode) && GetConsoleProcessList(processes, 2) == 1 &&
                 (!underWine() || wineConsoleWindow(output));
}

void ttyKeepWindowOpen() {
    if (!ownConsole)
        return;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    constexpr std::string_view ask = "Press any key to close this window.";
    DWORD n = 0;
    if (!WriteFile(output, ask.data(), static_cast<DWORD>(ask.size()), &n, nullptr))
        return;
    // Each key as it is pressed, Ctrl-C among them, and no echo.
    DWORD savedMode = 0;
    const bool modeSet = GetConsoleMode(input, &savedMode) && SetConsoleMode(input, 0);
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record;
        if (!ReadConsoleInputW(input, &record, 1, &n) || n == 0)
            break;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
            !modifierAlone(record.Event.KeyEvent.wVirtualKeyCode))
            break;
    }
    FlushConsoleInputBuffer(input);
    if (modeSet)
        SetConsoleMode(input, savedMode);
}

namespace {

struct FontCodePage {
    bool known = false;
    bool fitted = false; // a raster font on a code page other than 437
    char16_t characters[256]{};
};

FontCodePage fontCodePage;

// A raster font draws the glyphs of the console's output code page; a TrueType one any.
void readFontCodePage(HANDLE output) {
    fontCodePage.known = true;
    CONSOLE_FONT_INFOEX font{};
    font.cbSize = sizeof font;
    const UINT codePage = GetConsoleOutputCP();
    if (!GetCurrentConsoleFontEx(output, FALSE, &font) || (font.FontFamily & TMPF_TRUETYPE) != 0 ||
        codePage == 437 || codePage == CP_UTF8)
        return;
    for (int b = 0x80; b < 0x100; ++b) {
        const char byte = static_cast<char>(b);
        wchar_t u = 0;
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, &u, 1) == 1)
            fontCodePage.characters[b] = static_cast<char16_t>(u);
    }
    fontCodePage.fitted = true;
}

} // namespace

void consoleCells(HANDLE output, const Screen& s, ConsoleCell (&out)[screenRows * screenColumns]) {
    if (!fontCodePage.known)
        readFontCodePage(output);
    if (fontCodePage.fitted)
        screenCellsInCodePage(s, fontCodePage.characters, out);
    else
        screenCells(s, out);
}
