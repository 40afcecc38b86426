#include "browse_keys.h"

namespace viewer {

int16_t wrapSlotIn(int32_t slot, uint16_t count) {
    if (slot >= count)
        slot = 1;
    if (slot < 1)
        slot = count - 1;
    return static_cast<int16_t>(slot);
}

Burst foldBurst(std::string_view keys, int16_t slot, uint16_t count) {
    Burst burst{slot, 0, 0, false};
    for (const char c : keys) {
        int key = static_cast<unsigned char>(c);
        if (key >= 'a' && key <= 'z')
            key -= 'a' - 'A';
        if (key == 'Q' || key == keyEsc) {
            if (burst.lastKey != 0)
                return burst;
            return {burst.slot, burst.taken + 1, key, true};
        }
        ++burst.taken;
        if (key != '+' && key != '-')
            continue;
        burst.lastKey = key;
        if (count >= 2)
            burst.slot = wrapSlotIn(int32_t{burst.slot} + (key == '+' ? 1 : -1), count);
    }
    return burst;
}

} // namespace viewer
