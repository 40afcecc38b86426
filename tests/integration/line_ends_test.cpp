#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_ends.h"

namespace {

struct Case {
    std::vector<std::string> writes;
    std::string expected;
};

TEST(LineEnds, EveryLineFeedEndsACrLfLine) {
    const Case cases[] = {
        {{"a\nb\n"}, "a\r\nb\r\n"},
        {{"\n\n"}, "\r\n\r\n"},
        {{"Runtime error 100 at 0000:0000.\r\n"}, "Runtime error 100 at 0000:0000.\r\n"},
        {{"page\n", "line\r\n"}, "page\r\nline\r\n"},
        // A carriage return at the end of one write and its line feed in the next.
        {{"a\r", "\nb"}, "a\r\nb"},
        {{"a\r", "b\n"}, "a\rb\r\n"},
        {{"no line end"}, "no line end"},
        {{""}, ""},
    };
    for (const Case& c : cases) {
        LineEnds state;
        std::string out;
        for (const std::string& w : c.writes)
            appendWithCrLf(w, state, out);
        EXPECT_EQ(out, c.expected) << testing::PrintToString(c.writes);
    }
}

} // namespace
