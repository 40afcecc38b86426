// Texts of the creator's statistics screen as the terminal shows them.
#pragma once

#include <cstdint>
#include <string>

// A count right-aligned in width, then given a thousands comma when asked: "  7,600".
std::string numberText(int value, int width, bool comma);
// A grudge's value: "Player# 12" above 0, "  Corp# 5" for -15.
std::string grudgeText(int16_t g);
