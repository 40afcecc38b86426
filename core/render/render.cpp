#include "render.h"

#include <bit>
#include <climits>
#include <cstring>
#include <type_traits>

#include "cp437.h"
#include "cursor_moves.h"
#include "glyphs.h"
#include "painter.h"
#include "text_lines.h"

namespace {

// Cells are compared through their bits: a Cell has no padding, and the bool in it is only
// ever 0 or 1.
static_assert(sizeof(Cell) == 4 && std::has_unique_object_representations_v<Cell> &&
              std::is_trivially_copyable_v<Cell>);

bool sameCells(const Cell* a, const Cell* b, int count) {
    return std::memcmp(a, b, sizeof(Cell) * static_cast<size_t>(count)) == 0;
}

uint32_t bitsOf(const Cell& c) {
    return std::bit_cast<uint32_t>(c);
}

// Narrows [first, last) to the columns from the first cell that differs to the last one;
// the rows must differ somewhere in it.
void narrowToDifferences(const Cell* a, const Cell* b, int& first, int& last) {
    while (bitsOf(a[last - 1]) == bitsOf(b[last - 1]))
        --last;
    while (bitsOf(a[first]) == bitsOf(b[first]))
        ++first;
}

constexpr uint32_t charBits = std::bit_cast<uint32_t>(Cell{0xFF, 0, 0, false});
constexpr uint32_t fgBits = std::bit_cast<uint32_t>(Cell{0, 0xFF, 0, false});

bool looksSame(const Cell& a, const Cell& b) {
    const uint32_t differ = bitsOf(a) ^ bitsOf(b);
    if (differ == 0)
        return true;
    // Blanks that differ in their foreground alone, or blanks of byte 0 and of a space.
    return (differ & ~(fgBits | charBits)) == 0 && isBlank(a.ch) && isBlank(b.ch);
}

// Palette colour numbers put blue in bit 0 and red in bit 2; ANSI colours the other way round.
int ansiColour(int palette) {
    return ((palette & 1) << 2) | (palette & 2) | ((palette & 4) >> 2);
}

// The longest a move, a pen, a change of character set and a glyph can be, with room to
// spare.
constexpr int cellBytesMax = 16 + 16 + 2 * sizeof(CapString::bytes) + 3 + 8;
constexpr int rowBufferSize = screenColumns * cellBytesMax;

// The colours of a cell the pen would draw, character masked out; never a cell's when the
// pen is not known whole.
uint32_t penBits(const TerminalPen& pen) {
    return pen.known && pen.fgKnown ? bitsOf(Cell{0, pen.fg, pen.bg, pen.blink}) : ~0u;
}

bool hasPen(const TerminalPen& pen, const Cell& c) {
    return pen.known && pen.bg == c.bg && pen.blink == c.blink &&
           (isBlank(c.ch) || (pen.fgKnown && pen.fg == c.fg));
}

void changePen(Painter& p, const Cell& c) {
    // Nothing but lines and moves inside the alternate set.
    setCharacterSet(p, false);
    TerminalPen& pen = p.pen;
    const bool needFg = !isBlank(c.ch);
    char*& at = p.at;
    at = putText(at, "\x1b[");
    // Blinking is only ever turned off by a reset, which every terminal knows.
    const bool reset = !pen.known || (pen.blink && !c.blink);
    bool first = true;
    auto param = [&](int n) {
        if (!first)
            *at++ = ';';
        at = putNumber(at, n);
        first = false;
    };
    if (reset) {
        param(0);
        pen.fgKnown = false;
    }
    // Bright colours as 90-97, never as bold, so no terminal shows them in a heavier face.
    if (needFg && (!pen.fgKnown || pen.fg != c.fg)) {
        // The Linux console takes 90-97 as bold as well, which 30-37 leave on: a dark
        // colour after a bright one turns the intensity back first.
        if (pen.fgKnown && pen.fg >= 8 && c.fg < 8)
            param(22);
        param((c.fg < 8 ? 30 : 90) + ansiColour(c.fg & 7));
        pen.fg = c.fg;
        pen.fgKnown = true;
    }
    if (reset || pen.bg != c.bg)
        param(40 + ansiColour(c.bg & 7));
    if (c.blink && (reset || !pen.blink))
        param(5);
    *at++ = 'm';
    pen.known = true;
    pen.bg = c.bg;
    pen.blink = c.blink;
}

inline void setPen(Painter& p, const Cell& c) {
    if (!hasPen(p.pen, c))
        changePen(p, c);
}

// What the terminal shows on the row; nullptr when that is not known (every cell is sent).
using RowBase = const Cell*;

bool changedAt(RowBase base, const Cell* now, int col) {
    return base == nullptr || !looksSame(base[col], now[col]);
}

// The first column in [col, last) whose cell has changed; last when none has.
int nextChanged(RowBase base, const Cell* now, int col, int last) {
    while (col < last && !changedAt(base, now, col))
        ++col;
    return col;
}

// Paints the changed cells of row r in [first, last).
void paintRow(Painter& p, int r, RowBase base, int first, int last) {
    const RenderTarget& t = p.t;
    const Cell* now = p.cells[r];
    // The bottom right cell scrolls a terminal that wraps at once: it is left alone.
    if (r == p.rows - 1 && last == t.columns && t.autoMargin && !t.lateWrap)
        --last;
    int col = nextChanged(base, now, first, last);
    while (col < last) {
        if (!(p.cursorKnown && p.row == r && p.column == col))
            moveTo(p, r, col);
        // Most cells are unlike the next: written one after another as they are, up to an
        // unchanged cell or the start of a run of alike cells. Printable ASCII in the pen
        // the terminal has, short of the margin, goes straight to the bytes.
        const int margin = t.columns - 1;
        uint32_t pen = penBits(p.pen);
        bool changed = true; // the cell at col
        while (col + 1 == last || !looksSame(now[col + 1], now[col])) {
            const Cell& c = now[col];
            if (c.ch > 0x20 && c.ch < 0x7F && !p.alternate && col < margin &&
                (bitsOf(c) & ~charBits) == pen) {
                *p.at++ = static_cast<char>(c.ch);
                ++p.column;
            } else {
                setPen(p, c);
                putGlyph(p, glyphAt(p, c));
                pen = penBits(p.pen);
            }
            if (++col == last)
                break;
            changed = changedAt(base, now, col);
            if (!changed)
                break;
        }
        if (col == last)
            break;
        if (!changed) {
            col = nextChanged(base, now, col + 1, last);
            continue;
        }
        const Cell& c = now[col];
        const Glyph g = glyphAt(p, c);
        // The run of cells that look like this one.
        int end = col + 1;
        while (end < last && looksSame(now[end], c))
            ++end;
        setPen(p, c);
        for (; col < end; ++col)
            putGlyph(p, g);
        col = nextChanged(base, now, col, last);
    }
}

// The pen and clear that start a first paint. The terminal clears in its own colours, which
// may not be black: every cell is then sent.
void clearAll(Painter& p, std::string& out) {
    const RenderTarget& t = p.t;
    out += "\x1b[0m";
    p.pen = TerminalPen{};
    out += t.clearAll.present() ? t.clearAll.view() : std::string_view("\x1b[H\x1b[2J");
    p.cursorKnown = true;
    p.row = 0;
    p.column = 0;
}

// A long update is drawn with the cursor hidden, so it is not seen running over the screen.
constexpr size_t longUpdate = 1024;

} // namespace

void renderScreen(const Screen* shown, const Screen& next, const RenderTarget& target,
                  TerminalPen& pen, std::string& out) {
    if (target.plainText)
        return;
    const int rows = target.rows < screenRows ? target.rows : screenRows;
    const int columns = target.columns < screenColumns ? target.columns : screenColumns;
    const size_t start = out.size();
    const bool lineDrawing = target.codeset != Codeset::utf8 && target.codeset != Codeset::cp437;
    Painter p{target, next.cells, pen, rows, columns, false, lineDrawing};

    if (shown == nullptr) {
        if (lineDrawing && target.acsEnable.present())
            out += target.acsEnable.view();
        clearAll(p, out);
    } else {
        p.cursorKnown = true;
        p.row = (shown->row <= rows ? shown->row : rows) - 1;
        p.column = (shown->column <= columns ? shown->column : columns) - 1;
    }

    // Rows are put together here and go to `out` when it runs short: a flip in one append.
    char bytes[4 * rowBufferSize];
    p.at = bytes;
    for (int r = 0; r < rows; ++r) {
        RowBase base = nullptr;
        int first = 0;
        int last = columns;
        if (shown) {
            base = shown->cells[r];
            if (sameCells(next.cells[r], base, columns))
                continue;
            narrowToDifferences(next.cells[r], base, first, last);
        }
        if (p.at - bytes > 3 * rowBufferSize) {
            out.append(bytes, static_cast<size_t>(p.at - bytes));
            p.at = bytes;
        }
        paintRow(p, r, base, first, last);
    }

    const int cursorRow = (next.row <= rows ? next.row : rows) - 1;
    const int cursorColumn = (next.column <= columns ? next.column : columns) - 1;
    setCharacterSet(p, false);
    moveTo(p, cursorRow, cursorColumn);
    out.append(bytes, static_cast<size_t>(p.at - bytes));

    if ((shown == nullptr || out.size() - start > longUpdate) && target.hideCursor.present() &&
        target.showCursor.present()) {
        out.insert(start, target.hideCursor.view());
        out += target.showCursor.view();
    }
}

void renderScreen(const Screen* shown, const Screen& next, const RenderTarget& target,
                  std::string& out) {
    TerminalPen pen;
    renderScreen(shown, next, target, pen, out);
}

void renderText(const Screen& s, const RenderTarget& target, std::string& out) {
    renderTextLines(screenTextLines(s, screenColumns), target, out);
}

void renderTextLines(std::string_view lines, const RenderTarget& target, std::string& out) {
    size_t at = 0;
    for (std::string_view line; nextLine(lines, at, line);) {
        for (const char byte : line) {
            const auto ch = static_cast<uint8_t>(byte);
            if (ch >= 0x20 && ch < 0x7F) {
                out += byte;
                continue;
            }
            const Glyph g = glyphFor(ch, target, false);
            out.append(g.bytes, g.length);
        }
        out += '\n';
    }
}

void renderHandBack(const RenderTarget& target, bool atRowStart, std::string& out) {
    if (target.plainText)
        return;
    out += "\x1b[0m";
    if (target.showCursor.present())
        out += target.showCursor.view();
    if (!atRowStart)
        out += "\r\n";
}

bool cellsLookAlike(const Cell& a, const Cell& b) {
    return looksSame(a, b);
}

int cursorMoveCost(const RenderTarget& target, int fromColumn, int fromRow, int column, int row) {
    TerminalPen pen;
    Painter p{target, nullptr, pen, target.rows, target.columns, false, false};
    p.cursorKnown = fromRow != 0;
    p.row = fromRow - 1;
    p.column = fromColumn - 1;
    return moveCost(p, row - 1, column - 1);
}
