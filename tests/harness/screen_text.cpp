#include "screen_text.h"

std::string repeated(int count, std::string_view s) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += s;
    return out;
}

std::string spaces(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}

std::string upTo(std::string text, int columns) {
    int shown = 0;
    for (char c : text)
        shown += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return text + spaces(columns - shown);
}
