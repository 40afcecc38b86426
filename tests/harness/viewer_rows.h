// Rows of the viewer's record page as the terminal shows them, trailing blanks dropped.
#pragma once

#include <string>
#include <string_view>

// Row 8: "Vornakil Record No. 2 of 4", indented.
std::string recordRow(int slot, int total);
// Row 10: the raider's name as stored, or the unused-slot marker.
std::string nameRow(std::string_view name);
