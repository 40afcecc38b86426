#include "render.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "cp437.h"

namespace {

// Palette colour numbers put blue in bit 0 and red in bit 2; ANSI colours the other way round.
int ansiColour(int palette) {
    return ((palette & 1) << 2) | (palette & 2) | ((palette & 4) >> 2);
}

// An unchanged stretch shorter than this is resent rather than jumped over: a new cursor
// position costs about as much.
constexpr int jumpCost = 7;

// Cells are compared as whole words and rows with memcmp: a Cell has no padding, and the
// bool in it is only ever 0 or 1.
static_assert(sizeof(Cell) == 4 && std::has_unique_object_representations_v<Cell> &&
              std::is_trivially_copyable_v<Cell>);

bool sameCells(const Cell* a, const Cell* b, int count) {
    return std::memcmp(a, b, sizeof(Cell) * count) == 0;
}

// Narrows [first, last) to the columns from the first cell that differs to the last one,
// four cells at a time; the rows must differ somewhere in it.
void narrowToDifferences(const Cell* a, const Cell* b, int& first, int& last) {
    while (last - first >= 4 && sameCells(a + last - 4, b + last - 4, 4))
        last -= 4;
    while (sameCells(a + last - 1, b + last - 1, 1))
        --last;
    while (last - first >= 4 && sameCells(a + first, b + first, 4))
        first += 4;
    while (sameCells(a + first, b + first, 1))
        ++first;
}

// The colours of a cell, its character masked out.
constexpr uint32_t charBits = std::bit_cast<uint32_t>(Cell{0xFF, 0, 0, false});

uint32_t colourBits(const Cell& c) {
    return std::bit_cast<uint32_t>(c) & ~charBits;
}

struct Pen {
    bool known = false;
    uint32_t colours = 0; // as colourBits gives them
};

// A row is put together in a buffer and appended whole. It can need at most a cursor
// position, a pen and a three-byte glyph for each of its cells.
constexpr int positionBytes = 12; // ESC [ row ; column H, four digits each at most
constexpr int penBytes = 12;      // ESC [ 0 ; 97 ; 47 ; 5 m
constexpr int rowBufferSize = screenColumns * (positionBytes + penBytes + 3);

// Writes the decimal digits of n (0 to 9999) at `at`; returns the end, as the put
// functions below all do.
char* putNumber(char* at, int n) {
    char digits[4];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (len > 0)
        *at++ = digits[--len];
    return at;
}

char* putText(char* at, std::string_view text) {
    for (char c : text)
        *at++ = c;
    return at;
}

char* putPosition(char* at, int row, int column) {
    at = putText(at, "\x1b[");
    at = putNumber(at, row);
    *at++ = ';';
    at = putNumber(at, column);
    *at++ = 'H';
    return at;
}

char* putPen(char* at, Pen& pen, const Cell& c) {
    if (pen.known && pen.colours == colourBits(c))
        return at;
    // Bright colours as 90-97, never as bold, so no terminal shows them in a heavier face.
    at = putText(at, "\x1b[0;");
    at = putNumber(at, (c.fg < 8 ? 30 : 90) + ansiColour(c.fg & 7));
    *at++ = ';';
    at = putNumber(at, 40 + ansiColour(c.bg & 7));
    if (c.blink)
        at = putText(at, ";5");
    *at++ = 'm';
    pen = Pen{true, colourBits(c)};
    return at;
}

// What the terminal is sent for a cell's byte. Nothing from the screen goes out raw: a
// byte that a terminal would take as a control is shown as its glyph, or in code page
// 437 mode as "?".
char* putGlyph(char* at, uint8_t ch, bool cp437) {
    // Printable ASCII is itself in both character sets.
    if (ch >= 0x20 && ch < 0x7F) {
        *at++ = static_cast<char>(ch);
        return at;
    }
    if (!cp437)
        return putText(at, cp437Utf8(ch));
    bool control = ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F);
    *at++ = control ? '?' : static_cast<char>(ch);
    return at;
}

} // namespace

void renderScreen(const Screen* shown, const Screen& next, const RenderTarget& target,
                  std::string& out) {
    const int rows = target.rows < screenRows ? target.rows : screenRows;
    const int columns = target.columns < screenColumns ? target.columns : screenColumns;
    const size_t start = out.size();
    Pen pen;

    out += "\x1b[?25l";
    const size_t header = out.size();
    if (shown == nullptr)
        out += "\x1b[0m\x1b[H\x1b[2J";

    for (int r = 0; r < rows; ++r) {
        const Cell* now = next.cells[r];
        const Cell* before = shown ? shown->cells[r] : nullptr;
        // Only the stretch from the first changed cell to the last is looked at cell by cell.
        int first = 0;
        int last = columns;
        if (before) {
            if (sameCells(now, before, columns))
                continue;
            narrowToDifferences(now, before, first, last);
        }
        char bytes[rowBufferSize];
        char* at = bytes;
        int col = first;
        while (col < last) {
            if (before && sameCells(now + col, before + col, 1)) {
                ++col;
                continue;
            }
            at = putPosition(at, r + 1, col + 1);
            // Send this run, carrying on over short unchanged stretches.
            int end = col;
            while (end < last) {
                if (before && sameCells(now + end, before + end, 1)) {
                    int gap = end;
                    while (gap < last && sameCells(now + gap, before + gap, 1))
                        ++gap;
                    if (gap == last || gap - end >= jumpCost)
                        break;
                }
                at = putPen(at, pen, now[end]);
                at = putGlyph(at, now[end].ch, target.cp437);
                ++end;
            }
            col = end;
        }
        out.append(bytes, static_cast<size_t>(at - bytes));
    }

    const bool cursorMoved = !shown || shown->row != next.row || shown->column != next.column;
    if (out.size() == header && !cursorMoved) {
        out.resize(start);
        return;
    }
    int cursorRow = next.row <= rows ? next.row : rows;
    int cursorColumn = next.column <= columns ? next.column : columns;
    char bytes[positionBytes];
    out.append(bytes, static_cast<size_t>(putPosition(bytes, cursorRow, cursorColumn) - bytes));
    out += "\x1b[?25h";
}
