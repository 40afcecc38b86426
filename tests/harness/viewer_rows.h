// Rows of the viewer's record page as the terminal shows them, trailing blanks dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Row 8: "Vornakil Record No. 2 of 4", indented.
std::string recordRow(int slot, int total);
// Row 10: the raider's name as stored, or the unused-slot marker.
std::string nameRow(std::string_view name);
// Rows 1 to 7: the banner's box, as a terminal shows it (UTF-8).
std::vector<std::string> viewerBannerRows();
