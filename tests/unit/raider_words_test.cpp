#include <gtest/gtest.h>

#include <string>

#include "raider_words.h"

namespace {

TEST(AttitudeWords, TablesHoldEachProgramsWords) {
    const char* creator[] = {"To Scout!",   "To Attack!",  "A Bloodhunt!", "To Invade!",
                             "Let's Raid!", "To Retreat!", "Trapped!",     "Defensive!"};
    const char* viewer[] = {" - Scouting!", " - Attacking!",  " - Bloodhunt!", " - Invading!",
                            " - Raiding!",  " - Retreating!", " - Trapped!",   " - Defending!"};
    for (int code = Scout; code <= Defend; ++code) {
        EXPECT_EQ(creatorAttitudeWords[code], creator[code]);
        EXPECT_EQ(viewerAttitudeWords[code], viewer[code]);
    }
    EXPECT_EQ(unusedSlotMarker.size(), 18u);
}

TEST(DescribeAttitude, GivesEachProgramsWordAndMarksUnusedSlots) {
    struct Case {
        int16_t location;
        int16_t attitude;
        std::string creatorWord;
        std::string viewerWord;
    };
    const Case cases[] = {
        {500, Bloodhunt, "A Bloodhunt!", " - Bloodhunt!"},
        {500, Scout, "To Scout!", " - Scouting!"},
        {500, Defend, "Defensive!", " - Defending!"},
        {0, Scout, "", ""},
        {0, Retreat, "To Retreat!", " - Retreating!"},
        {500, 9, "To Scout!", " - Scouting!"},
        {500, -1, "To Scout!", " - Scouting!"},
        {0, 9, "To Scout!", " - Scouting!"},
        {0, -1, "To Scout!", " - Scouting!"},
        {-3, 8, "To Scout!", " - Scouting!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "location " << c.location << " attitude " << c.attitude);
        for (const bool viewer : {false, true}) {
            VornakilRecord r;
            r.location = c.location;
            r.attitude = c.attitude;
            assignShortString(r.name, "Grimwald");
            std::string word = "stale";
            describeAttitude(r, viewer ? viewerAttitudeWords : creatorAttitudeWords, word);
            EXPECT_EQ(word, viewer ? c.viewerWord : c.creatorWord);
            EXPECT_EQ(shortStringValue(r.name), c.location == 0 ? unusedSlotMarker : "Grimwald");
        }
    }
}

TEST(DescribeAttitude, MarkerKeepsTheOldNamesTailBehindIt) {
    VornakilRecord r;
    assignShortString(r.name, "ABCDEFGHIJKLMNOPQRSTUV"); // 22 characters
    std::string word;
    describeAttitude(r, viewerAttitudeWords, word);
    EXPECT_EQ(r.name.bytes[0], 18);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.name.bytes + 1), 22),
              std::string(unusedSlotMarker) + "STUV");
}

TEST(DecodeGrudge, NamesPlayersAndCorporations) {
    struct Case {
        int16_t value;
        std::string_view label;
        int16_t number;
    };
    const Case cases[] = {
        {24, "Player# ", 24},        {1, "Player# ", 1},   {32767, "Player# ", 32767},
        {-11, "  Corp# ", 1},        {-15, "  Corp# ", 5}, {-20, "  Corp# ", 10},
        {0, "  Corp# ", -10},        {-10, "  Corp# ", 0}, {-1, "  Corp# ", -9},
        {-32768, "  Corp# ", 32758},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const DecodedGrudge g = decodeGrudge(c.value);
        EXPECT_EQ(g.grudgeLabel, c.label);
        EXPECT_EQ(g.grudgeNumber, c.number);
    }
}

} // namespace
