#include "render_target.h"

#include <cstring>
#include <string>

Codeset codesetNamed(std::string_view name) {
    std::string n;
    for (char ch : name) {
        if (ch == '-' || ch == '_')
            continue;
        n += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    }
    if (n == "utf8")
        return Codeset::utf8;
    if (n == "cp437" || n == "ibm437" || n == "437")
        return Codeset::cp437;
    if (n == "iso88591" || n == "latin1" || n == "iso885911987")
        return Codeset::latin1;
    if (n == "iso885915" || n == "latin9")
        return Codeset::latin15;
    return Codeset::ascii;
}

CapString capString(std::string_view s) {
    CapString c;
    if (s.size() > sizeof c.bytes)
        return c;
    std::memcpy(c.bytes, s.data(), s.size());
    c.length = static_cast<uint8_t>(s.size());
    return c;
}

RenderTarget ecma48Target() {
    RenderTarget t;
    t.hideCursor = capString("\x1b[?25l");
    t.showCursor = capString("\x1b[?25h");
    t.clearAll = capString("\x1b[H\x1b[2J");
    return t;
}
