// The browse loop's keys taken in bursts: the keys typed ahead are worked through at once,
// and only the page they end on is read and drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace viewer {

constexpr int keyEsc = 27;

// The slot number wrapped into 1 to count - 1: past the last raider goes to slot 1, before
// slot 1 to the last. Worked in 32 bits, so that "+" on slot 32,767 wraps like any other
// last slot.
int16_t wrapSlotIn(int32_t slot, uint16_t count);

struct Burst {
    int16_t slot; // the slot the burst leaves on show
    size_t taken; // keys taken from the front of those given
    int lastKey;  // the accepted key acted on last: "+", "-", "Q" or Esc; 0 for none
    bool ends;    // the last key taken is "Q" or Esc: the browse ends on the page shown
};

// Works through keys as the browse loop would one page at a time, each key upper-cased
// (the 0 before a scan code is dropped like any other key outside the four, and the scan
// code counts as typed): "+" and "-" step, with the wrap, and every other key but "Q" and
// Esc is dropped. A "Q" or Esc after a step is left untaken, so that the page the steps end
// on is shown before it acts; one that comes first is taken and ends the browse. With fewer
// than two records there is no raider slot and the steps leave the slot as it is.
Burst foldBurst(std::string_view keys, int16_t slot, uint16_t count);

} // namespace viewer
