// The screen as the lines of its text form, for a terminal or console that cannot show it
// as a screen: one line per row, and on a terminal narrower than a row, the row broken
// where a person would break it, so that no word and no number is ever cut. Pure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "screen.h"

// Appends the lines that show one row (code page 437, one byte a column, no trailing
// blanks) in at most `width` columns. A row that fits is one line. A longer one breaks in
// a run of blanks at or before the width: where there is a gap of two or more blanks
// between the row's items past the first third of the line, the widest such gap (the last
// on a tie), else the last single blank.
// The blanks at a break are dropped. A line after a break between items starts at the
// row's own indent; one that continues an item starts under its value (behind its first
// ": ") where that leaves a third of the width, else two columns in from the row's
// indent, and at the row's indent or column 1 when its first word would not fit there.
// Only a word wider than the width is cut, at the width, and goes on in column 1.
// Lines are appended to out as a count and bytes (appendLine), since a row's bytes may be
// any byte at all, a line end's included.
void wrapRow(std::string_view row, int width, std::string& out);

// The rows firstRow to the last that shows anything (1-based), each without its trailing
// blanks, as wrapRow breaks them for `width` columns; blank rows between them as empty
// lines.
std::string screenTextLines(const Screen& s, int width, int firstRow = 1);

// A line of at most 255 bytes as out holds it: its length in one byte, then its bytes.
void appendLine(std::string& out, std::string_view line);
// The next line of `lines` at `at`, which moves past it; false at the end.
bool nextLine(std::string_view lines, size_t& at, std::string_view& line);
// How many lines `lines` holds.
int lineCount(std::string_view lines);
