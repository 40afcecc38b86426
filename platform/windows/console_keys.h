// A console key event as a PC keyboard reports the key: its character, or 0 and its scan
// code.
#pragma once

#include <string>

// Appends the key's bytes to out: a code page 437 character, or 0 and the PC scan code of
// a key without one. A key-up event, a modifier alone and a key the PC has no code for
// append nothing.
void appendPcKey(bool keyDown, unsigned short virtualKey, unsigned short scanCode,
                 wchar_t character, unsigned long controlKeys, std::string& out);
