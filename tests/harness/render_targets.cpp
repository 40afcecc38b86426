#include "render_targets.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "cp437.h"
#include "cp437_glyphs.h"

namespace {

void setDecLineDrawing(RenderTarget& t) {
    for (size_t i = 0; i < acsLetters.size(); ++i)
        t.acs[i] = acsLetters[i];
}

std::string describe(char32_t ch, int fg, int bg, bool blink) {
    std::ostringstream out;
    out << "U+" << std::hex << std::uppercase << static_cast<uint32_t>(ch) << std::dec << " fg "
        << fg << " bg " << bg << (blink ? " blinking" : "");
    return out.str();
}

} // namespace

RenderTarget xtermTarget() {
    RenderTarget t;
    t.newlineToColumnOne = true;
    t.cursorUpBy = t.cursorDownBy = t.cursorForwardBy = t.cursorBackBy = true;
    t.columnAddress = t.rowAddress = true;
    t.carriageReturn = capString("\r");
    t.cursorUp = capString("\x1b[A");
    t.cursorForward = capString("\x1b[C");
    t.cursorBack = capString("\b");
    t.cursorHome = capString("\x1b[H");
    t.hideCursor = capString("\x1b[?25l");
    t.showCursor = capString("\x1b[?12l\x1b[?25h");
    t.clearAll = capString("\x1b[H\x1b[2J");
    t.acsStart = capString("\x1b(0");
    t.acsEnd = capString("\x1b(B");
    setDecLineDrawing(t);
    return t;
}

RenderTarget screenTarget() {
    RenderTarget t;
    t.newlineToColumnOne = true;
    t.cursorUpBy = t.cursorDownBy = t.cursorForwardBy = t.cursorBackBy = true;
    t.columnAddress = t.rowAddress = true;
    t.carriageReturn = capString("\r");
    t.cursorUp = capString("\x1bM");
    t.cursorForward = capString("\x1b[C");
    t.cursorBack = capString("\b");
    t.cursorHome = capString("\x1b[H");
    t.hideCursor = capString("\x1b[?25l");
    t.showCursor = capString("\x1b[34h\x1b[?25h");
    t.clearAll = capString("\x1b[H\x1b[J");
    t.acsEnable = capString("\x1b(B\x1b)0");
    t.acsStart = capString("\x0e");
    t.acsEnd = capString("\x0f");
    setDecLineDrawing(t);
    return t;
}

RenderTarget withCodeset(RenderTarget t, Codeset codeset) {
    t.codeset = codeset;
    return t;
}

char32_t shownGlyph(uint8_t ch, const RenderTarget& t) {
    if (t.codeset == Codeset::utf8)
        return cp437Glyphs[ch];
    // ┘ ┐ ┌ └ ┼ ─ ├ ┤ ┴ ┬ │ by their arms: up 1, down 2, left 4, right 8.
    static constexpr char32_t single[16] = {0, 0,    0,    U'│', 0,    U'┘', U'┐', U'┤',
                                            0, U'└', U'┌', U'├', U'─', U'┴', U'┬', U'┼'};
    const uint8_t arms = cp437LineArms(ch);
    if (arms != 0 && t.acs[0] != 0)
        return single[arms];
    return static_cast<unsigned char>(cp437Ascii[ch]);
}

bool decodesUtf8(const RenderTarget& t) {
    return t.codeset == Codeset::utf8;
}

std::unique_ptr<TermView> terminalFor(const RenderTarget& t) {
    auto term = std::make_unique<TermView>(t.rows, t.columns, decodesUtf8(t));
    if (t.newlineToColumnOne)
        term->feed("\x1b[20h");
    return term;
}

testing::AssertionResult showsScreen(const TermView& term, const Screen& s,
                                     const RenderTarget& target) {
    const int rows = std::min(term.rows(), screenRows);
    const int columns = std::min(term.columns(), screenColumns);
    std::ostringstream diff;
    int wrong = 0;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const Cell& want = cellAt(s, column, row);
            TermCell got = term.cell(column, row);
            char32_t glyph = shownGlyph(want.ch, target);
            int fg = paletteToAnsi(want.fg);
            int bg = paletteToAnsi(want.bg);
            const bool blank = want.ch == ' ' || want.ch == 0;
            if (got.ch == glyph && (got.fg == fg || blank) && got.bg == bg &&
                got.blink == want.blink && !got.bold && !got.reverse && !got.underline)
                continue;
            if (++wrong <= 8)
                diff << "\n  column " << column << " row " << row << ": expected "
                     << describe(glyph, fg, bg, want.blink) << ", shown "
                     << describe(got.ch, got.fg, got.bg, got.blink)
                     << (got.bold || got.reverse || got.underline ? " with other attributes" : "");
        }
    }
    TermPos cursor{std::min(s.column, columns), std::min(s.row, rows)};
    if (term.cursor() != cursor || !term.cursorVisible())
        diff << "\n  cursor: expected column " << cursor.column << " row " << cursor.row
             << ", shown column " << term.cursor().column << " row " << term.cursor().row
             << (term.cursorVisible() ? "" : " hidden");
    if (diff.str().empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << wrong << " cells differ:" << diff.str() << "\n"
                                       << term.dump();
}
