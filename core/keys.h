// Turns the bytes a terminal sends for keys into the keys a PC keyboard reports:
// a character, or 0 followed by the key's scan code. Pure: fed bytes and elapsed time.
#pragma once

#include <string>
#include <string_view>

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
constexpr int escapeWaitMs = 50;

struct KeyDecoder {
    std::string pending; // bytes of a sequence not yet complete
};

// Feeds bytes that arrived elapsedMs after the previous call. When a partial sequence
// is pending and elapsedMs >= escapeWaitMs, the pending bytes are resolved first, as
// if nothing followed them. Appends the completed keys to out, each a character byte or
// the two bytes 0 and scan code. Call with no bytes to let the wait run out.
void decodeKeys(KeyDecoder& d, std::string_view bytes, int elapsedMs, std::string& out);

// True while a partial sequence waits for more bytes or for the escape wait to pass.
inline bool keysPending(const KeyDecoder& d) {
    return !d.pending.empty();
}
