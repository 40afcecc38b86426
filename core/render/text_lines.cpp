#include "text_lines.h"

#include <cstdint>

#include "glyphs.h"

namespace {

bool blankAt(std::string_view s, size_t i) {
    return isBlank(static_cast<uint8_t>(s[i]));
}

size_t indentOf(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && blankAt(s, i))
        ++i;
    return i;
}

size_t wordEnd(std::string_view s, size_t from) {
    while (from < s.size() && !blankAt(s, from))
        ++from;
    return from;
}

// A run of blanks in a row, [start, end), with text on both sides of it.
struct Gap {
    size_t start = 0;
    size_t end = 0;
    size_t size() const { return end - start; }
};

// Where to break text that starts at `from` and may run to `limit`: the widest gap of two
// blanks or more that starts at or before the limit, with at least `least` columns of the
// row before it (the last of them on a tie), else the last single blank; none when the
// first word already runs past the limit.
bool breakBefore(std::string_view row, size_t from, size_t limit, size_t least, Gap& chosen) {
    bool found = false;
    Gap widest;
    Gap last;
    size_t i = wordEnd(row, from + indentOf(row.substr(from)));
    while (i <= limit && i < row.size()) {
        Gap g{i, indentOf(row.substr(i)) + i};
        if (g.end >= row.size())
            break;
        if (g.size() >= 2 && g.size() >= widest.size() && g.start >= least)
            widest = g;
        last = g;
        found = true;
        i = wordEnd(row, g.end);
    }
    if (!found)
        return false;
    chosen = widest.size() >= 2 ? widest : last;
    return true;
}

// The column a continued item's lines start in: under the value behind the item's first
// ": ", or two columns in from the row's indent.
// The line is `part` behind `partIndent` blanks.
size_t hangingIndent(std::string_view part, size_t partIndent, size_t rowIndent, int width) {
    const size_t colon = part.find(": ", indentOf(part));
    const size_t value = partIndent + colon + 2;
    if (colon != std::string_view::npos && value * 3 <= static_cast<size_t>(width) * 2)
        return value;
    return rowIndent + 2;
}

} // namespace

void appendLine(std::string& out, std::string_view line) {
    out += static_cast<char>(line.size() < 255 ? line.size() : 255);
    out.append(line.data(), line.size() < 255 ? line.size() : 255);
}

bool nextLine(std::string_view lines, size_t& at, std::string_view& line) {
    if (at >= lines.size())
        return false;
    const size_t length = static_cast<uint8_t>(lines[at]);
    line = lines.substr(at + 1, length);
    at += 1 + length;
    return true;
}

int lineCount(std::string_view lines) {
    int count = 0;
    size_t at = 0;
    for (std::string_view line; nextLine(lines, at, line);)
        ++count;
    return count;
}

namespace {

void appendIndented(std::string& out, size_t indent, std::string_view text) {
    std::string line(indent, ' ');
    line.append(text.data(), text.size());
    appendLine(out, line);
}

} // namespace

void wrapRow(std::string_view row, int width, std::string& out) {
    const size_t columns = width > 0 ? static_cast<size_t>(width) : 1;
    const size_t rowIndent = indentOf(row);
    size_t from = 0;   // where the rest of the row starts
    size_t indent = 0; // the column, counted from 0, the next line starts in
    // A first word that does not fit behind the row's indent starts in column 1.
    if (rowIndent + (wordEnd(row, rowIndent) - rowIndent) > columns && row.size() > columns)
        from = rowIndent;
    for (;;) {
        const size_t room = columns > indent ? columns - indent : 0;
        if (row.size() - from <= room) {
            appendIndented(out, indent, row.substr(from));
            return;
        }
        Gap g;
        // A gap in the first third of the line parts no items: it is a box's edge or a
        // label's padding.
        const size_t least = from + (columns + 2) / 3 - (indent < (columns + 2) / 3 ? indent : 0);
        if (!breakBefore(row, from, from + room, least, g)) {
            if (indent > 0) { // the word may fit from column 1
                indent = 0;
                continue;
            }
            appendIndented(out, 0, row.substr(from, room));
            from += room;
            continue;
        }
        const std::string_view part = row.substr(from, g.start - from);
        appendIndented(out, indent, part);
        const size_t partIndent = indent;
        from = g.end;
        const size_t word = wordEnd(row, from) - from;
        indent = g.size() >= 2 ? rowIndent : hangingIndent(part, partIndent, rowIndent, width);
        if (indent + word > columns)
            indent = rowIndent + word <= columns ? rowIndent : 0;
    }
}

std::string screenTextLines(const Screen& s, int width, int firstRow) {
    auto rowEnd = [&s](int r) {
        int end = screenColumns;
        while (end > 0 && isBlank(s.cells[r][end - 1].ch))
            --end;
        return end;
    };
    int rows = screenRows;
    while (rows > 0 && rowEnd(rows - 1) == 0)
        --rows;
    std::string lines;
    for (int r = firstRow > 0 ? firstRow - 1 : 0; r < rows; ++r) {
        std::string row;
        for (int c = 0; c < rowEnd(r); ++c)
            row += static_cast<char>(s.cells[r][c].ch);
        wrapRow(row, width, lines);
    }
    return lines;
}
