// Attitude codes, grudge values and the words each program shows for them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "record.h"

enum Attitude : int16_t {
    Scout = 0,
    Attack = 1,
    Bloodhunt = 2,
    Invade = 3,
    Raid = 4,
    Retreat = 5,
    Trapped = 6,
    Defend = 7,
};

using AttitudeWords = std::string_view[8];
extern const AttitudeWords creatorAttitudeWords;
extern const AttitudeWords viewerAttitudeWords;

constexpr std::string_view unusedSlotMarker = " <Unused Vornakil>";

// Sets attitudeWord for the record and, for an unused slot (location 0), puts the
// unused-slot marker into its name.
void describeAttitude(VornakilRecord& r, const AttitudeWords& words, std::string& attitudeWord);

struct DecodedGrudge {
    std::string_view grudgeLabel; // "Player# " or "  Corp# "
    int16_t grudgeNumber;
};
DecodedGrudge decodeGrudge(int16_t v);
