#include "console_keys.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyEvent {
    const char* what;
    bool keyDown;
    unsigned short virtualKey;
    unsigned short scanCode;
    wchar_t character;
    unsigned long controlKeys;
    std::string pcKey; // what the program reads: a character, or 0 and a scan code
};

std::string scan(int code) {
    return std::string(1, '\0') + static_cast<char>(code);
}

TEST(ConsoleKeys, EventsGiveWhatAPcKeyboardReports) {
    const KeyEvent events[] = {
        {"+", true, VK_OEM_PLUS, 13, L'+', SHIFT_PRESSED, "+"},
        {"q", true, 'Q', 16, L'q', 0, "q"},
        {"Esc as Windows gives it", true, VK_ESCAPE, 1, 27, 0, "\x1b"},
        {"Esc as Wine gives it", true, VK_ESCAPE, 1, 0, 0, "\x1b"},
        {"Enter without its character", true, VK_RETURN, 28, 0, 0, "\r"},
        {"PgDn", true, VK_NEXT, 81, 0, ENHANCED_KEY, scan(81)},
        {"Alt+X", true, 'X', 45, L'x', LEFT_ALT_PRESSED, scan(45)},
        {"Alt+F10", true, VK_F10, 68, 0, LEFT_ALT_PRESSED, scan(113)},
        {"Ctrl+F1", true, VK_F1, 59, 0, LEFT_CTRL_PRESSED, scan(94)},
        {"Shift+F1", true, VK_F1, 59, 0, SHIFT_PRESSED, scan(84)},
        {"Shift+Up is Up", true, VK_UP, 72, 0, SHIFT_PRESSED | ENHANCED_KEY, scan(72)},
        {"Alt+Ctrl+Left: Alt wins", true, VK_LEFT, 75, 0, LEFT_ALT_PRESSED | LEFT_CTRL_PRESSED,
         scan(155)},
        {"Alt+1", true, '1', 2, L'1', LEFT_ALT_PRESSED, scan(120)},
        {"Alt+=", true, VK_OEM_PLUS, 13, L'=', LEFT_ALT_PRESSED, scan(131)},
        {"Alt+comma has no code", true, VK_OEM_COMMA, 51, L',', LEFT_ALT_PRESSED, ""},
        {"AltGr+Q types @", true, 'Q', 16, L'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED, "@"},
        {"Shift+Tab", true, VK_TAB, 15, L'\t', SHIFT_PRESSED, scan(15)},
        {"Ctrl+2", true, '2', 3, 0, LEFT_CTRL_PRESSED, scan(3)},
        {"e acute", true, 'E', 18, L'\u00e9', 0, "\x82"},
        {"a character code page 437 lacks", true, 'E', 18, L'\u20ac', 0, ""},
        {"key up", false, 'Q', 16, L'q', 0, ""},
        {"Shift alone", true, VK_SHIFT, 42, 0, SHIFT_PRESSED, ""},
        {"Alt alone", true, VK_MENU, 56, 0, LEFT_ALT_PRESSED, ""},
        {"Caps Lock", true, VK_CAPITAL, 58, 0, CAPSLOCK_ON, ""},
    };
    for (const KeyEvent& e : events) {
        SCOPED_TRACE(e.what);
        std::string out = "before";
        appendPcKey(e.keyDown, e.virtualKey, e.scanCode, e.character, e.controlKeys, out);
        EXPECT_EQ(out, "before" + e.pcKey);
    }
}

} // namespace
