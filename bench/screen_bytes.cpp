// screen_bytes: what the renderer sends for the viewer's pages under xterm-256color, beside
// the least any renderer could send for the same flips. One line per page set:
//
//   SET first MEDIAN WORST flip MEDIAN WORST bound MEDIAN WORST ratio MEDIAN
//
// "first" is a first page from an unknown terminal, "flip" the "+" from each page to the
// next with the terminal's pen carried over, "bound" the changed cells' UTF-8 bytes plus
// the cheapest cursor moves between them, and "ratio" each flip over its bound.
#include <cstdio>
#include <string>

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

// The changed cells' bytes and the cheapest moves from the old cursor to each run of
// them and on to the new cursor.
size_t lowerBound(const Screen& from, const Screen& to, const RenderTarget& t) {
    size_t bytes = 0;
    int column = from.column;
    int row = from.row;
    for (int r = 0; r < screenRows; ++r) {
        for (int c = 0; c < screenColumns;) {
            if (cellsLookAlike(from.cells[r][c], to.cells[r][c])) {
                ++c;
                continue;
            }
            bytes += static_cast<size_t>(cursorMoveCost(t, column, row, c + 1, r + 1));
            while (c < screenColumns && !cellsLookAlike(from.cells[r][c], to.cells[r][c]))
                bytes += cp437Utf8(to.cells[r][c++].ch).size();
            // At the last column the cursor waits to wrap: where it is counts as not known.
            column = c + 1;
            row = c == screenColumns ? 0 : r + 1;
        }
    }
    return bytes + static_cast<size_t>(cursorMoveCost(t, column, row, to.column, to.row));
}

} // namespace

int main() {
    const RenderTarget target = xterm256();
    for (const PageSet& set : pageSets()) {
        std::vector<double> first, flip, bound, ratio;
        std::string out;
        for (const Screen& page : set.pages) {
            out.clear();
            renderScreen(nullptr, page, target, out);
            first.push_back(static_cast<double>(out.size()));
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
            const double least = static_cast<double>(lowerBound(a, b, target));
            flip.push_back(static_cast<double>(out.size()));
            bound.push_back(least);
            ratio.push_back(static_cast<double>(out.size()) / least);
        }
        const Spread f = spreadOf(first), p = spreadOf(flip), b = spreadOf(bound);
        std::printf("%s first %.0f %.0f flip %.0f %.0f bound %.0f %.0f ratio %.3f\n",
                    set.name.c_str(), f.median, f.worst, p.median, p.worst, b.median, b.worst,
                    spreadOf(ratio).median);
    }
}
