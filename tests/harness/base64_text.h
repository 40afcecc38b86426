// Base64 as the agent of the test machine speaks it (RFC 4648, with padding).
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string toBase64(std::string_view bytes);
// Line breaks and other blanks are skipped; nothing on any other character outside the set.
std::optional<std::string> fromBase64(std::string_view text);
