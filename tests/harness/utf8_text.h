// UTF-8 to code points and back, for reading what terminals show.
#pragma once

#include <string>
#include <string_view>

void appendUtf8(std::string& out, char32_t c);
// Malformed bytes become U+FFFD, one each.
std::u32string decodeUtf8(std::string_view s);
