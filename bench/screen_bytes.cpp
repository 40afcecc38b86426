// screen_bytes: what the renderer sends for the viewer's pages under xterm-256color, beside
// what any renderer must send for them. One line per page set, each figure a median and the
// worst:
//
//   SET first M W first_least M W flip M W cells_and_moves M W flip_least M W ratio M W
//       flip_floor M W floor_ratio M W
//
// first        a first page, from a terminal whose contents are not known
// first_least  the least a first page needs when every cell is written: the clear, each
//              cell's glyph in reading order (the margin wraps), each change of colours as
//              one SGR holding only what changes, and the move to the cursor
// flip         the "+" from each page to the next, the terminal's pen carried over
// cells_and_moves
//              the changed cells' glyphs and, before each run of them, the cheapest cursor
//              move from where the last run left the cursor: not a bound, as writing the
//              unchanged cells between two runs can cost less than moving over them
// flip_least   a lower bound for a flip by any renderer that writes each changed cell and
//              neither erases nor repeats: the changed cells' glyphs and, before each run,
//              the cheapest way there, by moving, by writing the unchanged cells on the
//              way, or by writing some of them and then moving; colours left out
//              (so the cheapest as the renderer's own move costs count it, in row order)
// ratio        each flip over its flip_least
// flip_floor   a bound no renderer that writes each changed cell and neither erases nor
//              repeats can beat, in whatever order: the changed cells' glyphs and, before
//              each run that does not go on where the last one ended, the cheapest move to
//              it from any place at all
// floor_ratio  each flip over its flip_floor
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "cp437.h"
#include "page_sets.h"
#include "render.h"
#include "terminfo_caps.h"

namespace {

RenderTarget xterm256() {
    RenderTarget t = terminfoTarget("xterm-256color", TtyOutput{});
    t.codeset = Codeset::utf8;
    return t;
}

constexpr int cellCount = screenRows * screenColumns;

const Cell& cellAtIndex(const Screen& s, int i) {
    return s.cells[i / screenColumns][i % screenColumns];
}

size_t glyphBytes(const Cell& c) {
    return cp437Utf8(c.ch).size();
}

// Where the cursor is after the cell before index i was written: behind it, or, after the
// last column, waiting to wrap, where no relative move can start (row 0: not known).
struct Place {
    int column;
    int row;
};
Place after(int i) {
    if (i % screenColumns == 0)
        return {screenColumns, 0};
    return {i % screenColumns + 1, i / screenColumns + 1};
}

int moveCost(const RenderTarget& t, Place from, int i) {
    return cursorMoveCost(t, from.column, from.row, i % screenColumns + 1, i / screenColumns + 1);
}

// The runs of changed cells on each row in reading order, as [first, end) cell indexes.
std::vector<std::pair<int, int>> changedRuns(const Screen& from, const Screen& to) {
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < cellCount;) {
        if (cellsLookAlike(cellAtIndex(from, i), cellAtIndex(to, i))) {
            ++i;
            continue;
        }
        const int first = i;
        const int rowEnd = (i / screenColumns + 1) * screenColumns;
        while (i < rowEnd && !cellsLookAlike(cellAtIndex(from, i), cellAtIndex(to, i)))
            ++i;
        runs.emplace_back(first, i);
    }
    return runs;
}

size_t runBytes(const Screen& s, int first, int end) {
    size_t bytes = 0;
    for (int i = first; i < end; ++i)
        bytes += glyphBytes(cellAtIndex(s, i));
    return bytes;
}

size_t cellsAndMoves(const Screen& from, const Screen& to, const RenderTarget& t) {
    size_t bytes = 0;
    Place at{from.column, from.row};
    for (auto [first, end] : changedRuns(from, to)) {
        bytes += static_cast<size_t>(moveCost(t, at, first)) + runBytes(to, first, end);
        at = after(end);
    }
    return bytes + static_cast<size_t>(cursorMoveCost(t, at.column, at.row, to.column, to.row));
}

size_t flipLeast(const Screen& from, const Screen& to, const RenderTarget& t) {
    size_t bytes = 0;
    Place at{from.column, from.row};
    // The cell the cursor is on, from which the cells up to a run can be written.
    int next = from.row > 0 ? (from.row - 1) * screenColumns + from.column - 1 : cellCount;
    for (auto [first, end] : changedRuns(from, to)) {
        // A run that goes on where the last one ended costs no move: the margin wraps.
        size_t best = next == first ? 0 : static_cast<size_t>(moveCost(t, at, first));
        // Writing more cells than the move costs never pays.
        size_t written = 0;
        for (int i = next; i < first && written < best; ++i) {
            written += glyphBytes(cellAtIndex(to, i));
            const size_t rest =
                i + 1 == first ? 0 : static_cast<size_t>(moveCost(t, after(i + 1), first));
            best = std::min(best, written + rest);
        }
        bytes += best + runBytes(to, first, end);
        at = after(end);
        next = end;
    }
    return bytes + static_cast<size_t>(cursorMoveCost(t, at.column, at.row, to.column, to.row));
}

// For each cell, the cheapest move to it from any other place, a place not known included.
std::vector<int> cheapestMoves(const RenderTarget& t) {
    std::vector<int> cost(cellCount);
    for (int i = 0; i < cellCount; ++i) {
        int best = moveCost(t, Place{1, 0}, i);
        for (int from = 0; from < cellCount; ++from)
            if (from != i)
                best = std::min(best, moveCost(t, Place{from % screenColumns + 1,
                                                        from / screenColumns + 1}, i));
        cost[static_cast<size_t>(i)] = best;
    }
    return cost;
}

size_t flipFloor(const Screen& from, const Screen& to, const std::vector<int>& cheapest) {
    size_t bytes = 0;
    int next = -1;
    for (auto [first, end] : changedRuns(from, to)) {
        if (first != next)
            bytes += static_cast<size_t>(cheapest[static_cast<size_t>(first)]);
        bytes += runBytes(to, first, end);
        next = end;
    }
    return bytes;
}

// The bytes of one SGR that takes the pen to a cell's colours, as ECMA-48 numbers them
// (30-37 and 90-97, 40-47, 5 for blinking); 0 when the pen has them. A blank shows no
// foreground, so it needs none; only a reset takes blinking off.
struct Pen {
    bool known = false;
    bool fgKnown = false;
    int fg = 0;
    int bg = 0;
    bool blink = false;
};
size_t penChange(Pen& pen, const Cell& c) {
    const bool needFg = c.ch != ' ' && c.ch != 0;
    if (pen.known && pen.bg == c.bg && pen.blink == c.blink &&
        (!needFg || (pen.fgKnown && pen.fg == c.fg)))
        return 0;
    const bool reset = !pen.known || (pen.blink && !c.blink);
    size_t params = 0, digits = 0;
    if (reset) {
        ++params, digits += 1;
        pen.fgKnown = false;
    }
    if (needFg && (!pen.fgKnown || pen.fg != c.fg)) {
        ++params, digits += 2;
        pen.fg = c.fg;
        pen.fgKnown = true;
    }
    if (reset || pen.bg != c.bg)
        ++params, digits += 2;
    if (c.blink && (reset || !pen.blink))
        ++params, digits += 1;
    pen.known = true;
    pen.bg = c.bg;
    pen.blink = c.blink;
    return 3 + digits + (params - 1); // ESC [ ... m, the parameters and the ';' between them
}

size_t firstLeast(const Screen& page, const RenderTarget& t) {
    size_t bytes = t.clearAll.view().size();
    Pen pen;
    for (int i = 0; i < cellCount; ++i) {
        const Cell& c = cellAtIndex(page, i);
        bytes += penChange(pen, c) + glyphBytes(c);
    }
    const Place end = after(cellCount);
    return bytes + static_cast<size_t>(cursorMoveCost(t, end.column, end.row, page.column, page.row));
}

} // namespace

int main() {
    const RenderTarget target = xterm256();
    const std::vector<int> cheapest = cheapestMoves(target);
    for (const PageSet& set : pageSets()) {
        std::vector<double> first, firstBound, flip, moves, bound, ratio, floor, floorRatio;
        std::string out;
        for (const Screen& page : set.pages) {
            out.clear();
            renderScreen(nullptr, page, target, out);
            first.push_back(static_cast<double>(out.size()));
            firstBound.push_back(static_cast<double>(firstLeast(page, target)));
        }
        TerminalPen pen;
        out.clear();
        renderScreen(nullptr, set.pages[0], target, pen, out);
        const size_t n = set.pages.size();
        for (size_t i = 0; i < n; ++i) {
            const Screen& a = set.pages[i];
            const Screen& b = set.pages[(i + 1) % n];
            out.clear();
            renderScreen(&a, b, target, pen, out);
            const double least = static_cast<double>(flipLeast(a, b, target));
            flip.push_back(static_cast<double>(out.size()));
            moves.push_back(static_cast<double>(cellsAndMoves(a, b, target)));
            bound.push_back(least);
            ratio.push_back(static_cast<double>(out.size()) / least);
            const double lowest = static_cast<double>(flipFloor(a, b, cheapest));
            floor.push_back(lowest);
            floorRatio.push_back(static_cast<double>(out.size()) / lowest);
        }
        const Spread f = spreadOf(first), fb = spreadOf(firstBound), p = spreadOf(flip),
                     m = spreadOf(moves), b = spreadOf(bound), r = spreadOf(ratio),
                     l = spreadOf(floor), lr = spreadOf(floorRatio);
        std::printf("%s first %.0f %.0f first_least %.0f %.0f flip %.0f %.0f cells_and_moves "
                    "%.0f %.0f flip_least %.0f %.0f ratio %.3f %.3f flip_floor %.0f %.0f "
                    "floor_ratio %.3f %.3f\n",
                    set.name.c_str(), f.median, f.worst, fb.median, fb.worst, p.median, p.worst,
                    m.median, m.worst, b.median, b.worst, r.median, r.worst, l.median, l.worst,
                    lr.median, lr.worst);
    }
}
