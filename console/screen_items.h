// What both programs' screens are drawn from, on top of the console: an item at its place
// on a row with the rest of the row cleared behind it, and the text and background colours
// set together.
#pragma once

#include <cstdint>
#include <string_view>

// At column and row: the label, then the value, both with no field width; then clears the
// rest of the row, leaving the cursor behind the value.
void writeRowItem(int column, int row, std::string_view label, std::string_view value);
void writeRowItem(int column, int row, std::string_view label, int32_t value);

void useColours(int text, int background);
