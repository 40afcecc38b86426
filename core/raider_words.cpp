#include "raider_words.h"

const AttitudeWords creatorAttitudeWords = {
    "To Scout!",   "To Attack!",  "A Bloodhunt!", "To Invade!",
    "Let's Raid!", "To Retreat!", "Trapped!",     "Defensive!",
};

const AttitudeWords viewerAttitudeWords = {
    " - Scouting!", " - Attacking!",  " - Bloodhunt!", " - Invading!",
    " - Raiding!",  " - Retreating!", " - Trapped!",   " - Defending!",
};

void describeAttitude(VornakilRecord& r, const AttitudeWords& words, std::string& attitudeWord) {
    const bool unused = r.location == 0;
    // Any code outside 1 to 7 gets code 0's word, except an unused slot's code 0, which
    // gets none.
    if (unused && r.attitude == Scout)
        attitudeWord.clear();
    else
        attitudeWord = words[Scout];
    for (int16_t code = Attack; code <= Defend; ++code)
        if (r.attitude == code)
            attitudeWord = words[code];
    if (unused)
        assignShortString(r.name, unusedSlotMarker);
}

DecodedGrudge decodeGrudge(int16_t v) {
    if (v > 0)
        return {"Player# ", v};
    // ~v - 9 equals -v - 10 and stays in range for the most negative value.
    return {"  Corp# ", static_cast<int16_t>(~v - 9)};
}
