#include "console_keys.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <iterator>

#include "cp437.h"

namespace {

// Scan codes of the keys without a character, plain and with each modifier. The PC reports
// Shift with the arrows and the editing keys as the plain key.
struct PcKey {
    unsigned short virtualKey;
    unsigned char plain, shift, ctrl, alt;
};

constexpr PcKey pcKeys[] = {
    {VK_UP, 72, 72, 141, 152},     {VK_DOWN, 80, 80, 145, 160},   {VK_RIGHT, 77, 77, 116, 157},
    {VK_LEFT, 75, 75, 115, 155},   {VK_HOME, 71, 71, 119, 151},   {VK_END, 79, 79, 117, 159},
    {VK_INSERT, 82, 82, 146, 162}, {VK_DELETE, 83, 83, 147, 163}, {VK_PRIOR, 73, 73, 132, 153},
    {VK_NEXT, 81, 81, 118, 161},   {VK_F1, 59, 84, 94, 104},      {VK_F2, 60, 85, 95, 105},
    {VK_F3, 61, 86, 96, 106},      {VK_F4, 62, 87, 97, 107},      {VK_F5, 63, 88, 98, 108},
    {VK_F6, 64, 89, 99, 109},      {VK_F7, 65, 90, 100, 110},     {VK_F8, 66, 91, 101, 111},
    {VK_F9, 67, 92, 102, 112},     {VK_F10, 68, 93, 103, 113},    {VK_F11, 133, 135, 137, 139},
    {VK_F12, 134, 136, 138, 140},
};

constexpr unsigned long altKeys = LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED;
constexpr unsigned long ctrlKeys = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

void appendScan(unsigned char scan, std::string& out) {
    out += '\0';
    out += static_cast<char>(scan);
}

// Alt with a letter gives the letter key's own scan code, Alt with a digit, "-" or "="
// 120 to 131; any other Alt key has none.
int altScan(unsigned short virtualKey, unsigned short scanCode) {
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return scanCode;
    if (virtualKey >= '1' && virtualKey <= '9')
        return 120 + (virtualKey - '1');
    if (virtualKey == '0')
        return 129;
    if (virtualKey == VK_OEM_MINUS)
        return 130;
    if (virtualKey == VK_OEM_PLUS)
        return 131;
    return 0;
}

// The character's code page 437 byte, or -1 where it has none.
int cp437Byte(wchar_t character) {
    if (character < 0x80)
        return character;
    for (int b = 0x80; b < 0x100; ++b)
        if (cp437ToUnicode[b] == static_cast<char16_t>(character))
            return b;
    return -1;
}

} // namespace

void appendPcKey(bool keyDown, unsigned short virtualKey, unsigned short scanCode,
                 wchar_t character, unsigned long controlKeys, std::string& out) {
    if (!keyDown)
        return;
    // Some consoles (Wine's) give the control keys without their character.
    if (character == 0 && virtualKey == VK_ESCAPE)
        character = 27;
    if (character == 0 && (controlKeys & (altKeys | ctrlKeys)) == 0) {
        if (virtualKey == VK_RETURN)
            character = '\r';
        else if (virtualKey == VK_BACK)
            character = '\b';
        else if (virtualKey == VK_TAB && (controlKeys & SHIFT_PRESSED) == 0)
            character = '\t';
    }
    // Several modifiers at once: Alt wins over Ctrl, Ctrl over Shift, as on a PC. AltGr
    // (right Alt with left Ctrl) typing a character is no Alt.
    const bool altGr = (controlKeys & RIGHT_ALT_PRESSED) != 0 &&
                       (controlKeys & LEFT_CTRL_PRESSED) != 0 && character != 0;
    const bool alt = (controlKeys & altKeys) != 0 && !altGr;
    const bool ctrl = (controlKeys & ctrlKeys) != 0 && !altGr;
    const bool shift = (controlKeys & SHIFT_PRESSED) != 0;
    for (const PcKey& k : pcKeys) {
        if (k.virtualKey != virtualKey)
            continue;
        appendScan(alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain, out);
        return;
    }
    if (alt) {
        if (const int scan = altScan(virtualKey, scanCode))
            appendScan(static_cast<unsigned char>(scan), out);
        return;
    }
    if (virtualKey == VK_TAB && shift) {
        appendScan(15, out);
        return;
    }
    // Ctrl+2 (Ctrl+@) is NUL, which a PC reports as 0 and scan code 3.
    if (character == 0 && ctrl && virtualKey == '2') {
        appendScan(3, out);
        return;
    }
    if (character == 0) // a modifier alone, or a key the PC has no code for
        return;
    const int b = cp437Byte(character);
    if (b >= 0)
        out += static_cast<char>(b);
}
