#include "console_screen.h"

#include <array>
#include <map>
#include <sstream>

#include "cp437_glyphs.h"
#include "render_targets.h"
#include "utf8_text.h"

namespace {

// The code page 437 byte of each glyph; a blank is 0x20, never 0x00.
const std::map<char32_t, uint8_t>& byteOfGlyph() {
    static const std::map<char32_t, uint8_t> bytes = [] {
        std::map<char32_t, uint8_t> m;
        for (int b = 255; b >= 1; --b)
            m[cp437Glyphs[b]] = static_cast<uint8_t>(b);
        return m;
    }();
    return bytes;
}

std::string utf8Of(char32_t c) {
    std::string out;
    appendUtf8(out, c);
    return out;
}

// The glyph the console should show for an expected character.
uint8_t expectedGlyph(char32_t c, bool utf8) {
    const auto found = byteOfGlyph().find(c);
    const uint8_t byte = found == byteOfGlyph().end() ? '?' : found->second;
    if (utf8)
        return byte;
    static const RenderTarget ascii = withCodeset(xtermTarget(), Codeset::ascii);
    const auto shown = byteOfGlyph().find(shownGlyph(byte, ascii));
    return shown == byteOfGlyph().end() ? '?' : shown->second;
}

std::string describe(uint8_t glyph, int fg, int bg, bool blink) {
    std::ostringstream out;
    out << "'" << utf8Of(cp437Glyphs[glyph]) << "' " << fg << " on " << bg
        << (blink ? " blinking" : "");
    return out.str();
}

} // namespace

std::optional<ConsoleScreen> parseVcsa(const std::string& bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    ConsoleScreen s;
    s.rows = static_cast<unsigned char>(bytes[0]);
    s.columns = static_cast<unsigned char>(bytes[1]);
    s.cursorColumn = static_cast<unsigned char>(bytes[2]) + 1;
    s.cursorRow = static_cast<unsigned char>(bytes[3]) + 1;
    const size_t count = static_cast<size_t>(s.rows * s.columns);
    if (bytes.size() != 4 + 2 * count)
        return std::nullopt;
    for (size_t i = 0; i < count; ++i)
        s.cells.push_back(
            {static_cast<uint8_t>(bytes[4 + 2 * i]), static_cast<uint8_t>(bytes[5 + 2 * i])});
    return s;
}

std::string consoleRowText(const ConsoleScreen& s, int row) {
    std::string text;
    for (int column = 1; column <= s.columns; ++column)
        text += utf8Of(cp437Glyphs[s.cell(column, row).glyph]);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

testing::AssertionResult consoleShows(const ConsoleScreen& s, const ExpectedScreen& want, bool utf8,
                                      long* compared) {
    if (s.rows != 25 || s.columns != 80)
        return testing::AssertionFailure() << "the console is " << s.columns << "x" << s.rows;
    // The span that colours each cell: the last one given.
    std::array<const ColourSpan*, 25 * 80> colourOf{};
    for (const ColourSpan& span : want.colours)
        for (int column = span.first; column <= span.last; ++column)
            colourOf[static_cast<size_t>((span.row - 1) * 80 + column - 1)] = &span;
    std::ostringstream faults;
    int faultCount = 0;
    for (int row = 1; row <= 25; ++row) {
        std::u32string text = decodeUtf8(want.rows[static_cast<size_t>(row - 1)]);
        text.resize(80, U' ');
        for (int column = 1; column <= 80; ++column) {
            const ConsoleCell& got = s.cell(column, row);
            const uint8_t glyph = expectedGlyph(text[static_cast<size_t>(column - 1)], utf8);
            const ColourSpan* span = colourOf[static_cast<size_t>((row - 1) * 80 + column - 1)];
            const int fg = got.attribute & 0x0F, bg = got.attribute >> 4 & 0x07;
            const bool blink = (got.attribute & 0x80) != 0;
            bool right = got.glyph == glyph;
            if (span != nullptr)
                right = right && bg == span->bg && blink == span->blink &&
                        (glyph == ' ' || fg == span->fg);
            ++*compared;
            if (!right && ++faultCount <= 12)
                faults << "\n  row " << row << " column " << column << ": "
                       << describe(got.glyph, fg, bg, blink) << ", expected "
                       << (span != nullptr ? describe(glyph, span->fg, span->bg, span->blink)
                                           : describe(glyph, fg, bg, blink));
        }
    }
    if (faultCount == 0)
        return testing::AssertionSuccess();
    std::ostringstream rows;
    for (int row = 1; row <= 25; ++row)
        rows << "\n  |" << consoleRowText(s, row);
    return testing::AssertionFailure() << faultCount << " cells differ:" << faults.str()
                                       << "\nthe console shows:" << rows.str();
}
