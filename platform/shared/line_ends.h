// Text for a file or a pipe on Windows: every line ended with CR LF, as Windows' own tools
// and "type" expect. Pure.
#pragma once

#include <string>
#include <string_view>

// Whether the last byte given was a carriage return: a line feed that comes first in the
// next write ends that line.
struct LineEnds {
    bool afterCarriageReturn = false;
};

// The bytes onto out with a carriage return before each line feed that has none.
void appendWithCrLf(std::string_view bytes, LineEnds& state, std::string& out);
