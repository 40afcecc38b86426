// The number texts of the statistics screen: counts right-aligned in a width, and a
// thousands comma for those that reach 1000.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace creator {

std::string trimSpaces(std::string_view text);
// The trimmed text as a signed decimal number; 0 when it is not one or overflows.
int32_t valueOfText(std::string_view text);
// The text with "," before its last three characters when its value is 1000 or more.
std::string withThousandsComma(std::string_view text);
// The number in decimal, right-aligned in at least width columns.
std::string paddedNumber(int32_t n, int width);

} // namespace creator
