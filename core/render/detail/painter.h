// The renderer's state through one update, and the bytes it puts together. Pure; for the
// renderer's own files.
#pragma once

#include <cstring>
#include <string_view>

#include "glyphs.h"
#include "render_target.h"

inline int digits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
}

// ESC [ n and one final byte; a count of 1 is left to the ECMA-48 default.
inline int csiCost(int n) {
    return n == 1 ? 3 : 3 + digits(n);
}

// Writes the decimal digits of n (0 to 9999) at `at`; returns the end, as the put
// functions below all do.
inline char* putNumber(char* at, int n) {
    // Rows and columns are one or two digits.
    if (n < 10) {
        *at++ = static_cast<char>('0' + n);
        return at;
    }
    if (n < 100) {
        *at++ = static_cast<char>('0' + n / 10);
        *at++ = static_cast<char>('0' + n % 10);
        return at;
    }
    // From the right, with no array on the stack for its callers to guard.
    char* const end = at + digits(n);
    at = end;
    do {
        *--at = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return end;
}

inline char* putText(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

inline char* putCsi(char* at, int n, char final) {
    *at++ = '\x1b';
    *at++ = '[';
    if (n != 1)
        at = putNumber(at, n);
    *at++ = final;
    return at;
}

inline char* putRepeated(char* at, const CapString& s, int times) {
    for (int i = 0; i < times; ++i)
        at = putText(at, s.view());
    return at;
}

// How the terminal is driven through one update: where its cursor is, its pen and its
// character set, and where the bytes go.
struct Painter {
    const RenderTarget& t;
    const Cell (*cells)[screenColumns]; // the screen being brought about
    TerminalPen& pen;
    int rows;
    int columns;
    bool alternate = false; // the alternate character set is on
    bool lineDrawing;       // line glyphs through the alternate set
    bool cursorKnown = false;
    int row = 0; // 0-based, when known
    int column = 0;
    char* at = nullptr;
};

inline Glyph glyphAt(const Painter& p, const Cell& c) {
    // Printable ASCII is itself in every codeset.
    if (c.ch >= 0x20 && c.ch < 0x7F)
        return {{static_cast<char>(c.ch)}, 1, false};
    return glyphFor(c.ch, p.t, p.lineDrawing);
}

inline void setCharacterSet(Painter& p, bool alternate) {
    if (p.alternate == alternate)
        return;
    p.at = putText(p.at, alternate ? p.t.acsStart.view() : p.t.acsEnd.view());
    p.alternate = alternate;
}

// Writes a glyph at the cursor in the current pen; the cursor moves on.
inline void putGlyph(Painter& p, const Glyph& g) {
    // Only lines go out in the alternate set: some terminals draw anything else there as a
    // missing glyph, spaces included.
    if (g.alternate != p.alternate)
        setCharacterSet(p, g.alternate);
    *p.at++ = g.bytes[0];
    for (int i = 1; i < g.length; ++i)
        *p.at++ = g.bytes[i];
    if (++p.column >= p.t.columns) {
        // At the right margin the cursor waits to wrap, or stays: either way it is not
        // where a move from it would expect.
        p.column = p.t.columns - 1;
        p.cursorKnown = p.cursorKnown && !p.t.autoMargin;
    }
}
