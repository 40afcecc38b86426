#include "glyphs.h"

#include <cstring>
#include <string_view>

#include "cp437.h"

namespace {

// The eight places where ISO 8859-15 differs from ISO 8859-1.
bool changedInLatin15(char16_t u) {
    switch (u) {
    case 0xA4:
    case 0xA6:
    case 0xA8:
    case 0xB4:
    case 0xB8:
    case 0xBC:
    case 0xBD:
    case 0xBE:
        return true;
    default:
        return false;
    }
}

} // namespace

Glyph glyphFor(uint8_t ch, const RenderTarget& t, bool lineDrawing) {
    if (ch >= 0x20 && ch < 0x7F)
        return {{static_cast<char>(ch)}, 1, false};
    switch (t.codeset) {
    case Codeset::utf8: {
        const std::string_view u = cp437Utf8(ch);
        Glyph g{{}, static_cast<uint8_t>(u.size()), false};
        std::memcpy(g.bytes, u.data(), u.size());
        return g;
    }
    case Codeset::cp437:
        if (ch == 0)
            return {{' '}, 1, false};
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F))
            return {{'?'}, 1, false};
        return {{static_cast<char>(ch)}, 1, false};
    default:
        break;
    }
    const char16_t u = cp437ToUnicode[ch];
    if (u >= 0xA0 && u <= 0xFF &&
        (t.codeset == Codeset::latin1 || (t.codeset == Codeset::latin15 && !changedInLatin15(u))))
        return {{static_cast<char>(u)}, 1, false};
    if (lineDrawing) {
        if (const uint8_t single = cp437SingleLine(ch)) {
            const char a = t.acs[acsLineBytes.find(static_cast<char>(single))];
            if (a != 0)
                return {{a}, 1, true};
        }
    }
    return {{cp437Ascii[ch]}, 1, false};
}
