#include "cursor_moves.h"

#include <climits>

namespace {

constexpr int unreachable = INT_MAX / 4;

// Whether a cell can be written in the terminal's pen and character set as they are.
bool fitsPen(const Painter& p, const Cell& c, const Glyph& g) {
    if (!p.pen.known || p.pen.bg != c.bg || p.pen.blink != c.blink)
        return false;
    if (!isBlank(c.ch) && (!p.pen.fgKnown || p.pen.fg != c.fg))
        return false;
    return g.alternate == p.alternate;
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

// Writes cells [from, to) of row r again, as reprintCost found they can be: printable
// ASCII as it is, the rest through putGlyph. Short of the margin, as a move's way is.
[[gnu::noinline]] char* reprint(Painter& p, char* at, int r, int from, int to) {
    for (int i = from; i < to; ++i) {
        const Cell& c = p.cells[r][i];
        if (c.ch >= 0x20 && c.ch < 0x7F) {
            *at++ = static_cast<char>(c.ch);
            continue;
        }
        p.at = at;
        putGlyph(p, glyphAt(p, c));
        at = p.at;
    }
    return at;
}

enum class Across : uint8_t { none, back1, backBy, forward1, forwardBy, reprint, column };
enum class Down : uint8_t { none, up1, upBy, down1, downBy, row, newlines };

// A way along a row or down a column, and its bytes.
template <typename How> struct Way {
    int cost;
    How how;
};

// The cheapest way along row r from column x to column c.
[[gnu::always_inline]] inline Way<Across> planAcross(const Painter& p, int r, int x, int c,
                                                     bool mayReprint) {
    const RenderTarget& t = p.t;
    Way<Across> best{unreachable, Across::none};
    // Relative moves first: an address of the same length does not replace them.
    if (c > x) {
        const int n = c - x;
        if (t.cursorForwardBy)
            best = {csiCost(n), Across::forwardBy};
        if (t.cursorForward.length != 0 && n * t.cursorForward.length < best.cost)
            best = {n * t.cursorForward.length, Across::forward1};
        if (t.columnAddress && csiCost(c + 1) < best.cost)
            best = {csiCost(c + 1), Across::column};
        // Reprinting n cells costs n bytes at least, and more than four more than any move.
        if (mayReprint && n <= 4 && n < best.cost) {
            const int cost = reprintCost(p, r, x, c);
            if (cost >= 0 && cost < best.cost)
                best = {cost, Across::reprint};
        }
    } else if (c < x) {
        const int n = x - c;
        if (t.cursorBackBy)
            best = {csiCost(n), Across::backBy};
        if (t.cursorBack.length != 0 && n * t.cursorBack.length < best.cost)
            best = {n * t.cursorBack.length, Across::back1};
        if (t.columnAddress && csiCost(c + 1) < best.cost)
            best = {csiCost(c + 1), Across::column};
    } else {
        best.cost = 0;
    }
    return best;
}

// The cheapest way from row r0 to row r with the column kept.
[[gnu::always_inline]] inline Way<Down> planDown(const RenderTarget& t, int r0, int r) {
    Way<Down> best{unreachable, Down::none};
    if (r > r0) {
        const int n = r - r0;
        if (t.cursorDownBy)
            best = {csiCost(n), Down::downBy};
        if (t.cursorDown.length != 0 && n * t.cursorDown.length < best.cost)
            best = {n * t.cursorDown.length, Down::down1};
    } else if (r < r0) {
        const int n = r0 - r;
        if (t.cursorUpBy)
            best = {csiCost(n), Down::upBy};
        if (t.cursorUp.length != 0 && n * t.cursorUp.length < best.cost)
            best = {n * t.cursorUp.length, Down::up1};
    } else {
        return {0, Down::none};
    }
    if (t.rowAddress && csiCost(r + 1) < best.cost)
        best = {csiCost(r + 1), Down::row};
    return best;
}

inline int absoluteCost(const RenderTarget& t, int r, int c) {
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
    if (r != 0 || c != 0)
        at = putNumber(at, r + 1);
    if (c != 0) {
        *at++ = ';';
        at = putNumber(at, c + 1);
    }
    *at++ = 'H';
    return at;
}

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
    if (!p.cursorKnown)
        return best;
    const Way<Down> down = planDown(t, p.row, r);
    if (down.cost < best.cost) {
        const Way<Across> across = planAcross(p, r, p.column, c, mayReprint);
        if (down.cost + across.cost < best.cost)
            best = {down.cost + across.cost, false, false, down.how, across.how};
    }
    // By column 1, after at least a byte: the '\n's, or a carriage return.
    const bool newlines = t.newlineToColumnOne && r > p.row;
    const bool carriageReturn = t.carriageReturn.present() && c < p.column && down.cost < best.cost;
    if ((!newlines && !carriageReturn) || best.cost <= 1)
        return best;
    const Way<Across> fromStart = planAcross(p, r, 0, c, mayReprint);
    if (newlines && r - p.row + fromStart.cost < best.cost)
        best = {r - p.row + fromStart.cost, false, true, Down::newlines, fromStart.how};
    if (carriageReturn && t.carriageReturn.length + down.cost + fromStart.cost < best.cost)
        best = {t.carriageReturn.length + down.cost + fromStart.cost, false, true, down.how,
                fromStart.how};
    return best;
}

} // namespace

void moveTo(Painter& p, int r, int c) {
    if (p.cursorKnown && p.row == r && p.column == c)
        return;
    const MovePlan m = planMove(p, r, c, true);
    const RenderTarget& t = p.t;
    // The bytes go through a local pointer, which the stores cannot change.
    char* at = p.at;
    if (m.absolute) {
        at = putAbsolute(at, t, r, c);
    } else {
        int x = p.column;
        if (m.returnFirst) {
            x = 0;
            if (m.down != Down::newlines)
                at = putText(at, t.carriageReturn.view());
        }
        const int n = r - p.row;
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
            // Mostly one: written, rather than a call to memset for it.
            *at++ = '\n';
            for (int i = 1; i < n; ++i)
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
            at = reprint(p, at, r, x, c);
            break;
        }
    }
    p.at = at;
    p.cursorKnown = true;
    p.row = r;
    p.column = c;
}

int moveCost(const Painter& p, int r, int c) {
    if (p.cursorKnown && p.row == r && p.column == c)
        return 0;
    return planMove(p, r, c, false).cost;
}
