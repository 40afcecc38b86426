#include "line_ends.h"

void appendWithCrLf(std::string_view bytes, LineEnds& state, std::string& out) {
    for (const char c : bytes) {
        if (c == '\n' && !state.afterCarriageReturn)
            out += '\r';
        out += c;
        state.afterCarriageReturn = c == '\r';
    }
}
