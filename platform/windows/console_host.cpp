#include "console_host.h"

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
