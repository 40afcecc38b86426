#include "creator_rows.h"

std::string numberText(int value, int width, bool comma) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
    if (comma && value >= 1000)
        text.insert(text.size() - 3, ",");
    return text;
}

std::string grudgeText(int16_t g) {
    return g > 0 ? "Player# " + std::to_string(g) : "  Corp# " + std::to_string(-g - 10);
}
