// The browse loop's bursts of keys: what a run of keys typed ahead leaves on show, which of
// them are taken, and where "Q" and Esc act.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "browse_keys.h"

namespace {

using viewer::foldBurst;

struct BurstCase {
    const char* what;
    std::string keys;
    int16_t slot;
    uint16_t count;
    // Expected:
    int16_t endSlot;
    size_t taken;
    int lastKey;
    bool ends;
};

void PrintTo(const BurstCase& c, std::ostream* os) {
    *os << c.what;
}

class FoldBurst : public testing::TestWithParam<BurstCase> {};

TEST_P(FoldBurst, EndsOnThePageTheKeysLeaveAndStopsWhereAQuitKeyStands) {
    const BurstCase& c = GetParam();
    const viewer::Burst b = foldBurst(c.keys, c.slot, c.count);
    EXPECT_EQ(b.slot, c.endSlot);
    EXPECT_EQ(b.taken, c.taken);
    EXPECT_EQ(b.lastKey, c.lastKey);
    EXPECT_EQ(b.ends, c.ends);
}

// Five records: raiders in slots 1 to 4.
const BurstCase burstCases[] = {
    {"three steps on", "+++", 1, 5, 4, 3, '+', false},
    {"on and back", "++-", 1, 5, 2, 3, '-', false},
    {"wrap past the last", "++++", 1, 5, 1, 4, '+', false},
    {"wrap before the first", "-", 1, 5, 4, 1, '-', false},
    {"wrap both ways", "--++++", 2, 5, 4, 6, '+', false},
    {"a whole round and one", std::string(9, '+'), 1, 5, 2, 9, '+', false},
    {"quit after a step waits for its page", "+q+", 1, 5, 2, 1, '+', false},
    {"quit first ends on the page shown", "q+", 2, 5, 2, 1, 'Q', true},
    {"upper-case Q", "Q", 3, 5, 3, 1, 'Q', true},
    {"Esc after steps waits for their page", "--\x1b+", 1, 5, 3, 2, '-', false},
    {"Esc first", "\x1b", 1, 5, 1, 1, 27, true},
    {"other keys dropped among steps", "x+ +\r", 1, 5, 3, 5, '+', false},
    {"only other keys: no page", "xyz\r", 2, 5, 2, 4, 0, false},
    {"nothing typed", "", 2, 5, 2, 0, 0, false},
    // A key without a character: 0, dropped, then its scan code as typed.
    {"Alt+X steps back", std::string("\0-", 2), 1, 5, 4, 2, '-', false},
    {"PgDn after a step waits", std::string("+\0Q", 3), 1, 5, 2, 2, '+', false},
    {"PgDn first ends", std::string("\0Q", 2), 1, 5, 1, 2, 'Q', true},
    {"Alt+F10 first ends", std::string("\0q", 2), 1, 5, 1, 2, 'Q', true},
    {"arrows and F1 are no steps", std::string("\0H\0P\0;", 6), 1, 5, 1, 6, 0, false},
    // Two records: one raider, whom both steps show again.
    {"one raider", "+-+", 1, 2, 1, 3, '+', false},
    // No raider slot: the steps are keys still, and leave the slot alone.
    {"no raider slot", "++", 0, 1, 0, 2, '+', false},
    {"last of 32,767 wraps", "+", 32767, 32768, 1, 1, '+', false},
    {"first of 32,767 wraps back", "-", 1, 32768, 32767, 1, '-', false},
};

INSTANTIATE_TEST_SUITE_P(Keys, FoldBurst, testing::ValuesIn(burstCases));

} // namespace
