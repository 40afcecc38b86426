// Expected screen text written the short way: runs of one glyph, blanks, a row padded to a
// width. UTF-8, each character one column.
#pragma once

#include <string>
#include <string_view>

std::string repeated(int count, std::string_view s);
std::string spaces(int n);
// Text padded with blanks to a column count.
std::string upTo(std::string text, int columns);
