#include "render.h"

#include "cp437.h"

namespace {

// Palette colour numbers put blue in bit 0 and red in bit 2; ANSI colours the other way round.
int ansiColour(int palette) {
    return ((palette & 1) << 2) | (palette & 2) | ((palette & 4) >> 2);
}

// An unchanged stretch shorter than this is resent rather than jumped over: a new cursor
// position costs about as much.
constexpr int jumpCost = 7;

struct Pen {
    bool known = false;
    uint8_t fg = 0, bg = 0;
    bool blink = false;
};

void appendNumber(std::string& out, int n) {
    char digits[4];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (len > 0)
        out.push_back(digits[--len]);
}

void appendPosition(std::string& out, int row, int column) {
    out += "\x1b[";
    appendNumber(out, row);
    out.push_back(';');
    appendNumber(out, column);
    out.push_back('H');
}

void appendPen(std::string& out, Pen& pen, const Cell& c) {
    if (pen.known && pen.fg == c.fg && pen.bg == c.bg && pen.blink == c.blink)
        return;
    // Bright colours as 90-97, never as bold, so no terminal shows them in a heavier face.
    out += "\x1b[0;";
    appendNumber(out, (c.fg < 8 ? 30 : 90) + ansiColour(c.fg & 7));
    out.push_back(';');
    appendNumber(out, 40 + ansiColour(c.bg & 7));
    if (c.blink)
        out += ";5";
    out.push_back('m');
    pen = Pen{true, c.fg, c.bg, c.blink};
}

// What the terminal is sent for a cell's byte. Nothing from the screen goes out raw: a
// byte that a terminal would take as a control is shown as its glyph, or in code page
// 437 mode as "?".
void appendGlyph(std::string& out, uint8_t ch, bool cp437) {
    if (!cp437) {
        out += cp437Utf8(ch);
        return;
    }
    bool control = ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F);
    out.push_back(control ? '?' : static_cast<char>(ch));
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
        int col = 0;
        while (col < columns) {
            if (before && now[col] == before[col]) {
                ++col;
                continue;
            }
            appendPosition(out, r + 1, col + 1);
            // Send this run, carrying on over short unchanged stretches.
            int end = col;
            while (end < columns) {
                if (before && now[end] == before[end]) {
                    int gap = end;
                    while (gap < columns && now[gap] == before[gap])
                        ++gap;
                    if (gap == columns || gap - end >= jumpCost)
                        break;
                }
                appendPen(out, pen, now[end]);
                appendGlyph(out, now[end].ch, target.cp437);
                ++end;
            }
            col = end;
        }
    }

    const bool cursorMoved = !shown || shown->row != next.row || shown->column != next.column;
    if (out.size() == header && !cursorMoved) {
        out.resize(start);
        return;
    }
    int cursorRow = next.row <= rows ? next.row : rows;
    int cursorColumn = next.column <= columns ? next.column : columns;
    appendPosition(out, cursorRow, cursorColumn);
    out += "\x1b[?25h";
}
