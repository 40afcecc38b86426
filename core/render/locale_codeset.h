// The codeset a locale's name gives, read from the name alone. Pure.
#pragma once

#include <optional>
#include <string_view>

#include "render_target.h"

// "C" and "POSIX" are ASCII; a name with a codeset after its dot says it, up to any
// modifier ("de_DE.ISO-8859-1@euro" is Latin-1). A name without one ("en_US",
// "de_DE@euro") has none here: that locale's own codeset is the C library's to look up.
std::optional<Codeset> codesetOfLocaleName(std::string_view name);
