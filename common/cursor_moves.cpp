/*
 * Brings the terminal's cursor to a cell with the cheapest byte sequence it finds among absolute
 * addresses, relative moves, newlines, a carriage return and writing cells again. planMove only
 * compares costs; moveTo writes the chosen plan at p.at and records the new position, while
 * moveCost returns the price and changes nothing. Rows and columns count from 0 here and from 1 in
 * the sequences sent. The plans hold only while the Painter's position, pen and character set
 * agree with the terminal's.
 */
#include "cursor_moves.h"

#include <climits>

namespace {

// A quarter of INT_MAX, so that adding a down cost, an across cost and a carriage return cannot
// overflow.
constexpr int unreachable = INT_MAX / 4;

// Whether a cell can be written in the terminal's pen and character set as they are.
bool fitsPen(const Painter& p, const Cell& c, const Glyph& g) {
    if (!p.pen.known || p.pen.bg != c.bg || p.pen.blink != c.blink)
        return false;
    // The foreground is not compared for a blank cell.
    if (!isBlank(c.ch) && (!p.pen.fgKnown || p.pen.fg != c.fg))
        return false;
    // A blank sent as a plain space may go out in either character set.
    return g.alternate == p.alternate || (isBlank(c.ch) && g.bytes[0] == ' ');
}

// The bytes that write cells [from, to) of the row again as they are, cursor moving over
// them; -1 when one of them needs another pen or character set.
int reprintCost(const Painter& p, int r, int from, int to) {
    int cost = 0;
    for (int i = from; i < to; ++i) {
        const Cell& c = p.cells[r][i];
        const Glyph g = glyphAt(p, c);
        if (!fitsPen(p, c, g))
            return -1;
        cost += g.length;
    }
    return cost;
}

enum class Across : uint8_t { none, back1, backBy, forward1, forwardBy, reprint, column };
enum class Down : uint8_t { none, up1, upBy, down1, downBy, row, newlines };

// The cheapest way along row r from column x to column c: its cost, and how in `how`.
[[gnu::always_inline]] inline int planAcross(const Painter& p, int r, int x, int c, bool mayReprint, Across& how) {
    how = Across::none;
    if (x == c)
        return 0;
    const RenderTarget& t = p.t;
    int best = unreachable;
    // Relative moves first: an address of the same length does not replace them.
    if (c > x) {
        const int n = c - x;
        if (t.cursorForwardBy) {
            best = csiCost(n);
            how = Across::forwardBy;
        }
        // Repeating the single step must be strictly cheaper; on a tie the counted move stays. A
        // one-byte step taken 3 times costs 3.
        if (t.cursorForward.length != 0 && n * t.cursorForward.length < best) {
            best = n * t.cursorForward.length;
            how = Across::forward1;
        }
    } else {
        const int n = x - c;
        if (t.cursorBackBy) {
            best = csiCost(n);
            how = Across::backBy;
        }
        if (t.cursorBack.length != 0 && n * t.cursorBack.length < best) {
            best = n * t.cursorBack.length;
            how = Across::back1;
        }
    }
    if (t.columnAddress && csiCost(c + 1) < best) {
        best = csiCost(c + 1);
        how = Across::column;
    }
    // Reprinting n cells costs n bytes at least, and more than four more than any move.
    const int n = c - x;
    if (mayReprint && n > 0 && n <= 4 && n < best) {
        const int cost = reprintCost(p, r, x, c);
        // The test for -1 comes first, as a negative cost would beat any real move.
        if (cost >= 0 && cost < best) {
            best = cost;
            how = Across::reprint;
        }
    }
    return best;
}

// The cheapest way from row r0 to row r with the column kept.
[[gnu::always_inline]] inline int planDown(const RenderTarget& t, int r0, int r, Down& how) {
    how = Down::none;
    const int n = r - r0;
    if (n == 0)
        return 0;
    int best = unreachable;
    if (n > 0) {
        if (t.cursorDownBy) {
            best = csiCost(n);
            how = Down::downBy;
        }
        if (t.cursorDown.length != 0 && n * t.cursorDown.length < best) {
            best = n * t.cursorDown.length;
            how = Down::down1;
        }
    } else {
        if (t.cursorUpBy) {
            best = csiCost(-n);
            how = Down::upBy;
        }
        if (t.cursorUp.length != 0 && -n * t.cursorUp.length < best) {
            best = -n * t.cursorUp.length;
            how = Down::up1;
        }
    }
    // The row address leaves the column alone, so it can stand in for a relative move in either
    // direction.
    if (t.rowAddress && csiCost(r + 1) < best) {
        best = csiCost(r + 1);
        how = Down::row;
    }
    return best;
}

// The length of what putAbsolute writes, so the two must change together. Row 4, column 9 is ESC [
// 5 ; 10 H: 4 + 1 + 2 = 7 bytes. In column 0 the column and its semicolon are left out, so row 10
// costs 3 + 2 = 5.
int absoluteCost(const RenderTarget& t, int r, int c) {
    if (r == 0 && c == 0)
        return t.cursorHome.present() ? t.cursorHome.length : 3;
    if (c == 0)
        return 3 + digits(r + 1);
    return 4 + digits(r + 1) + digits(c + 1);
}

char* putAbsolute(char* at, const RenderTarget& t, int r, int c) {
    if (r == 0 && c == 0 && t.cursorHome.present())
        return putText(at, t.cursorHome.view());
    at = putText(at, "\x1b[");
    // Row 1 may be left out only when no column follows.
    if (r != 0 || c != 0)
        at = putNumber(at, r + 1);
    if (c != 0) {
        *at++ = ';';
        at = putNumber(at, c + 1);
    }
    *at++ = 'H';
    return at;
}

// With absolute set the other fields are ignored. Otherwise the parts are sent in the order
// return, down, across.
struct MovePlan {
    int cost;
    bool absolute = true;
    bool returnFirst = false; // to column 1 first: a carriage return, or the '\n's
    Down down = Down::none;
    Across across = Across::none;
};

[[gnu::always_inline]] inline MovePlan planMove(const Painter& p, int r, int c, bool mayReprint) {
    const RenderTarget& t = p.t;
    MovePlan best{absoluteCost(t, r, c)};
    // With the position unknown nothing relative can be priced, so the absolute address is the
    // only choice.
    if (!p.cursorKnown)
        return best;
    Down down;
    const int downCost = planDown(t, p.row, r, down);
    // When going down alone costs as much as the best plan, no across move can make it win.
    if (downCost < best.cost) {
        Across across;
        const int cost = downCost + planAcross(p, r, p.column, c, mayReprint, across);
        if (cost < best.cost)
            best = {cost, false, false, down, across};
    }
    // By column 1, after at least a byte: the '\n's, or a carriage return.
    const bool newlines = t.newlineToColumnOne && r > p.row;
    // A return pays only when the target lies left of the cursor. From column 40 to column 0 of
    // row 3 a one-byte return costs 1, against 4 for ESC [ 4 H.
    const bool carriageReturn = t.carriageReturn.present() && c < p.column && downCost < best.cost;
    if ((!newlines && !carriageReturn) || best.cost <= 1)
        return best;
    Across across;
    const int fromStart = planAcross(p, r, 0, c, mayReprint, across);
    // Each newline is one byte and also returns to column 0: from row 3 to column 0 of row 5 two
    // of them cost 2, against 4 for ESC [ 6 H.
    if (newlines && r - p.row + fromStart < best.cost)
        best = {r - p.row + fromStart, false, true, Down::newlines, across};
    if (carriageReturn && t.carriageReturn.length + downCost + fromStart < best.cost)
        best = {t.carriageReturn.length + downCost + fromStart, false, true, down, across};
    return best;
}

} // namespace

void moveTo(Painter& p, int r, int c) {
    if (p.cursorKnown && p.row == r && p.column == c)
        return;
    const MovePlan m = planMove(p, r, c, true);
    const RenderTarget& t = p.t;
    // A reference, so each put moves p.at itself and putGlyph, which is given only p, carries on
    // from there.
    char*& at = p.at;
    if (m.absolute) {
        at = putAbsolute(at, t, r, c);
    } else {
        // The column the across move starts from: the cursor's own, or 0 after a return.
        int x = p.column;
        if (m.returnFirst) {
            x = 0;
            // The newlines bring the cursor to column 0 themselves.
            if (m.down != Down::newlines)
                at = putText(at, t.carriageReturn.view());
        }
        const int n = r - p.row;
        // The row changes before the column, because a reprint writes the cells of row r and must
        // already be in it.
        switch (m.down) {
        case Down::none:
            break;
        case Down::up1:
            at = putRepeated(at, t.cursorUp, -n);
            break;
        case Down::upBy:
            at = putCsi(at, -n, 'A');
            break;
        case Down::down1:
            at = putRepeated(at, t.cursorDown, n);
            break;
        case Down::downBy:
            at = putCsi(at, n, 'B');
            break;
        case Down::row:
            at = putCsi(at, r + 1, 'd');
            break;
        case Down::newlines:
            for (int i = 0; i < n; ++i)
                *at++ = '\n';
            break;
        }
        switch (m.across) {
        case Across::none:
            break;
        case Across::back1:
            at = putRepeated(at, t.cursorBack, x - c);
            break;
        case Across::backBy:
            at = putCsi(at, x - c, 'D');
            break;
        case Across::forward1:
            at = putRepeated(at, t.cursorForward, c - x);
            break;
        case Across::forwardBy:
            at = putCsi(at, c - x, 'C');
            break;
        case Across::column:
            at = putCsi(at, c + 1, 'G');
            break;
        case Across::reprint:
            for (int i = x; i < c; ++i)
                putGlyph(p, glyphAt(p, p.cells[r][i]));
            break;
        }
    }
    // The position is known from here on, even if it was not before, so the next move may be
    // relative.
    p.cursorKnown = true;
    p.row = r;
    p.column = c;
}

int moveCost(const Painter& p, int r, int c) {
    if (p.cursorKnown && p.row == r && p.column == c)
        return 0;
    // Reprinting is left out of the estimate, so moveTo may need fewer bytes than this but not
    // more.
    return planMove(p, r, c, false).cost;
}
