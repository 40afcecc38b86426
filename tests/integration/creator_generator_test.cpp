// The invincible raider: its draws, their order and conditions, the floors, and the
// generator behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "creator.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "record.h"

namespace {

using namespace std::string_literals;
using creator::ClockReading;

ClockReading clockAt(int index) {
    return {index / 360000 % 24, index / 6000 % 60, index / 100 % 60, index % 100};
}

VornakilRecord incoming(int16_t fighters, int16_t shields, int16_t corbomite) {
    VornakilRecord r;
    r.fighters = fighters;
    r.shields = shields;
    r.corbomite = corbomite;
    r.location = 0;
    r.attitude = 5;
    return r;
}

void expectSameRecord(const VornakilRecord& expected, const VornakilRecord& actual) {
    EXPECT_EQ(actual.location, expected.location);
    EXPECT_EQ(actual.destination, expected.destination);
    EXPECT_EQ(actual.grudge1, expected.grudge1);
    EXPECT_EQ(actual.grudge2, expected.grudge2);
    EXPECT_EQ(actual.grudge3, expected.grudge3);
    EXPECT_EQ(actual.attitude, expected.attitude);
    EXPECT_EQ(actual.fighters, expected.fighters);
    EXPECT_EQ(actual.shields, expected.shields);
    EXPECT_EQ(actual.corbomite, expected.corbomite);
    EXPECT_EQ(0, std::memcmp(actual.name.bytes, expected.name.bytes, sizeof actual.name.bytes));
    EXPECT_EQ(0, std::memcmp(actual.ship.bytes, expected.ship.bytes, sizeof actual.ship.bytes));
}

// The first clock reading, searching from `from`, whose raider satisfies the condition.
template <typename Condition> ClockReading findClock(Condition condition, int from = 0) {
    for (int i = from; i < from + 100000; ++i) {
        VornakilRecord r = incoming(0, 0, 0);
        creator::generateInvincible(r, clockAt(i));
        if (condition(r))
            return clockAt(i);
    }
    ADD_FAILURE() << "no clock reading gives the raider looked for";
    return {};
}

// Raiders worked out by hand from the generator's steps. Above each row are the seed of
// its clock reading (second and hundredths in the high half, hour and minute in the low)
// and the draws randomBelow gives from it, bound:value in the order made. Every incoming
// record is incoming(): location 0, attitude 5, and the row's three counts.
struct Counts {
    int16_t fighters, shields, corbomite;
};
struct Drawn {
    int16_t location, destination, grudge1, grudge2, grudge3, attitude;
    Counts counts;
};
struct Golden {
    const char* what;
    ClockReading clock;
    Counts incoming;
    Drawn raider;
};

constexpr Golden goldenRaiders[] = {
    // 0x07630D2D: 989:833 989:874 23:3 23:6 23:20 9:3 16235:1610 1590:80 300:266
    {"all below their floors; remainder 0, so no corporation; Bloodhunt",
     {13, 45, 7, 99},
     {0, 0, 0},
     {844, 885, 5, 5, 5, Bloodhunt, {9110, 480, 316}}},
    // 0x00000000: 989:59 989:930 23:4 23:12 23:14 10:9 9:5 16235:15107 1590:620 300:292
    {"one below each floor; remainder 2, corporation 10; Raid",
     {0, 0, 0, 0},
     {7499, 399, 49},
     {70, 941, 6, -20, 16, Raid, {22607, 1020, 342}}},
    // 0x03040102: 989:947 989:318 23:5 23:6 23:19 10:8 9:8
    {"exactly at each floor, so no draws for them; remainder 2, corporation 9; Defend",
     {1, 2, 3, 4},
     {7500, 400, 50},
     {958, 958, 7, -19, 21, Defend, {7500, 400, 50}}},
    // 0x1E32001E: 989:363 989:898 23:10 23:10 23:15 10:6 9:3
    {"largest values; remainder 2, corporation 7, overwritten by Bloodhunt",
     {0, 30, 30, 50},
     {32767, 32767, 32767},
     {374, 909, 12, 12, 12, Bloodhunt, {32767, 32767, 32767}}},
    // 0x0F2A081E: 989:282 989:767 23:6 23:19 23:10 9:0 16235:2900 1590:726 300:37
    {"negative values; remainder 1; attitude draw 0 is Scout",
     {8, 30, 15, 42},
     {-1, -1, -1},
     {293, 778, 8, 21, 12, Scout, {10400, 1126, 87}}},
    // 0x3B63173B: 989:427 989:960 23:8 23:2 23:0 10:5 9:2 16235:323 1590:687 300:197
    {"most negative values; remainder 2, corporation 6; Attack",
     {23, 59, 59, 99},
     {-32768, -32768, -32768},
     {438, 971, 10, -16, 2, Attack, {7823, 1087, 247}}},
    // 0x08090607: 989:672 989:730 23:17 23:21 23:22 10:9 9:7 16235:11947
    {"only fighters low; remainder 3, corporation 10; Trapped",
     {6, 7, 8, 9},
     {100, 1000, 1000},
     {683, 741, 19, -20, 24, Trapped, {19447, 1000, 1000}}},
    // 0x1A350F33: 989:18 989:747 23:4 23:20 23:17 9:8 300:1
    {"only corbomite low, drawn next after the attitude; remainder 1; Defend",
     {15, 51, 26, 53},
     {8000, 1000, 10},
     {29, 29, 6, 22, 19, Defend, {8000, 1000, 51}}},
    // 0x0019000F: 989:592 989:28 23:15 23:2 23:19 10:5 9:3 16235:15559 1590:126 300:201
    {"remainder 3, corporation 6, overwritten by Bloodhunt",
     {0, 15, 0, 25},
     {0, 0, 0},
     {603, 39, 17, 17, 17, Bloodhunt, {23059, 526, 251}}},
    // 0x1E19001E: 989:740 989:430 23:20 23:19 23:18 10:3 9:1 16235:13301 1590:1568 300:81
    {"remainder 3, corporation 4; attitude draw 1 is Scout too",
     {0, 30, 30, 25},
     {0, 0, 0},
     {751, 441, 22, -14, 20, Scout, {20801, 1968, 131}}},
    // 0x21011304: 989:962 989:757 23:20 23:17 23:9 9:6 16235:9196 1590:961 300:73
    {"remainder 1; Retreat",
     {19, 4, 33, 1},
     {0, 0, 0},
     {973, 768, 22, 19, 11, Retreat, {16696, 1361, 123}}},
    // 0x16161616: 989:389 989:948 23:10 23:8 23:20 9:4 16235:14833 1590:1314 300:183
    {"remainder 0; Invade",
     {22, 22, 22, 22},
     {0, 0, 0},
     {400, 959, 12, 10, 22, Invade, {22333, 1714, 233}}},
};

TEST(Generator, GivesTheRaiderWorkedOutByHandForEachClockReading) {
    for (const Golden& g : goldenRaiders) {
        SCOPED_TRACE(g.what);
        VornakilRecord r = incoming(g.incoming.fighters, g.incoming.shields, g.incoming.corbomite);
        creator::generateInvincible(r, g.clock);
        EXPECT_EQ(r.location, g.raider.location);
        EXPECT_EQ(r.destination, g.raider.destination);
        EXPECT_EQ(r.grudge1, g.raider.grudge1);
        EXPECT_EQ(r.grudge2, g.raider.grudge2);
        EXPECT_EQ(r.grudge3, g.raider.grudge3);
        EXPECT_EQ(r.attitude, g.raider.attitude);
        EXPECT_EQ(r.fighters, g.raider.counts.fighters);
        EXPECT_EQ(r.shields, g.raider.counts.shields);
        EXPECT_EQ(r.corbomite, g.raider.counts.corbomite);
        EXPECT_EQ(fieldBytes(r.name), "\x10Kaldo The Hunter"s + std::string(9, '\0'));
        EXPECT_EQ(fieldBytes(r.ship), "\x15The Taurean Nite Mare"s + std::string(4, '\0'));
    }
}

TEST(Generator, FloorsAreComparedAsSigned16BitValues) {
    struct Count {
        int16_t VornakilRecord::*field;
        int lowest, highest; // of a new value
    };
    const Count fighters{&VornakilRecord::fighters, 7500, 7500 + 16235 - 1};
    const Count shields{&VornakilRecord::shields, 400, 400 + 1590 - 1};
    const Count corbomite{&VornakilRecord::corbomite, 50, 349};
    struct Case {
        Count count;
        int16_t value;
        bool kept;
    };
    const Case cases[] = {
        {fighters, 7499, false}, {fighters, 7500, true}, {fighters, 32767, true},
        {fighters, -1, false},   {fighters, 0, false},   {shields, 399, false},
        {shields, 400, true},    {shields, 32767, true}, {shields, -1, false},
        {corbomite, 49, false},  {corbomite, 50, true},  {corbomite, 1590, true},
        {corbomite, -1, false},
    };
    for (int seed = 0; seed < 50; ++seed) {
        for (const Case& c : cases) {
            // The other two counts sit at their floors and are kept.
            VornakilRecord r = incoming(7500, 400, 50);
            r.*c.count.field = c.value;
            creator::generateInvincible(r, clockAt(seed * 31));
            const int16_t now = r.*c.count.field;
            if (c.kept)
                EXPECT_EQ(now, c.value);
            else
                EXPECT_TRUE(now >= c.count.lowest && now <= c.count.highest)
                    << c.value << " became " << now;
        }
    }
}

TEST(Generator, DefendHeadsForItsOwnSector) {
    const ClockReading clock =
        findClock([](const VornakilRecord& r) { return r.attitude == Defend; });
    VornakilRecord r = incoming(0, 0, 0);
    creator::generateInvincible(r, clock);
    EXPECT_EQ(r.destination, r.location);
}

TEST(Generator, BloodhuntNamesOnePlayerThreeTimesEvenWhereACorporationWasDrawn) {
    for (int remainder : {0, 1, 2, 3}) {
        const ClockReading clock = findClock([remainder](const VornakilRecord& r) {
            return r.attitude == Bloodhunt && r.location % 4 == remainder;
        });
        VornakilRecord r = incoming(0, 0, 0);
        creator::generateInvincible(r, clock);
        EXPECT_GT(r.grudge1, 0) << remainder;
        EXPECT_EQ(r.grudge2, r.grudge1) << remainder;
        EXPECT_EQ(r.grudge3, r.grudge1) << remainder;
    }
}

// With a remainder of 0 or 1 there is no corporation draw, so the attitude takes the draw
// that would otherwise have chosen the corporation.
TEST(Generator, NoCorporationDrawShiftsEveryLaterDraw) {
    for (int remainder : {0, 1, 2, 3}) {
        SCOPED_TRACE(remainder);
        const ClockReading clock =
            findClock([remainder](const VornakilRecord& r) { return r.location % 4 == remainder; });
        creator::seedFromClock(clock);
        std::vector<int> draws;
        for (uint16_t n : std::initializer_list<uint16_t>{989, 989, 23, 23, 23})
            draws.push_back(creator::randomBelow(n));
        const bool corporation = remainder >= 2;
        if (corporation)
            draws.push_back(creator::randomBelow(10));
        const int attitudeDraw = creator::randomBelow(9);
        const int fightersDraw = creator::randomBelow(16235);
        const int shieldsDraw = creator::randomBelow(1590);
        const int corbomiteDraw = creator::randomBelow(300);

        VornakilRecord r = incoming(0, 0, 0);
        creator::generateInvincible(r, clock);
        EXPECT_EQ(r.location, 11 + draws[0]);
        if (corporation && r.attitude != Bloodhunt) {
            EXPECT_EQ(r.grudge2, -11 - draws[5]);
        }
        EXPECT_EQ(r.attitude, attitudeDraw > 0 ? attitudeDraw - 1 : 0);
        EXPECT_EQ(r.fighters, 7500 + fightersDraw);
        EXPECT_EQ(r.shields, 400 + shieldsDraw);
        EXPECT_EQ(r.corbomite, 50 + corbomiteDraw);
    }
}

TEST(Generator, ManyClockReadingsKeepEveryFieldInRange) {
    int attitudes[8] = {};
    int corporations[11] = {};
    int players[25] = {};
    for (int i = 0; i < 30000; ++i) {
        const ClockReading clock = clockAt(i * 2879);
        VornakilRecord r = incoming(-5, -5, -5);
        creator::generateInvincible(r, clock);
        SCOPED_TRACE(i);
        ASSERT_TRUE(r.location >= 11 && r.location <= 999);
        ASSERT_TRUE(r.destination >= 11 && r.destination <= 999);
        ASSERT_TRUE(r.attitude >= 0 && r.attitude <= 7);
        ASSERT_TRUE(r.grudge1 >= 2 && r.grudge1 <= 24);
        ASSERT_TRUE(r.grudge3 >= 2 && r.grudge3 <= 24);
        if (r.grudge2 < 0) {
            ASSERT_TRUE(r.grudge2 >= -20 && r.grudge2 <= -11);
            ASSERT_GE(r.location % 4, 2);
            ASSERT_NE(r.attitude, Bloodhunt);
            ++corporations[-r.grudge2 - 10];
        } else {
            ASSERT_TRUE(r.grudge2 >= 2 && r.grudge2 <= 24);
        }
        if (r.location % 4 >= 2 && r.attitude != Bloodhunt) {
            ASSERT_LT(r.grudge2, 0);
        }
        ASSERT_TRUE(r.fighters >= 7500 && r.fighters < 7500 + 16235);
        ASSERT_TRUE(r.shields >= 400 && r.shields < 400 + 1590);
        ASSERT_TRUE(r.corbomite >= 50 && r.corbomite <= 349);
        ++attitudes[r.attitude];
        ++players[r.grudge1];
    }
    // Scout comes with two chances in nine, every other attitude with one.
    EXPECT_NEAR(attitudes[Scout] / 30000.0, 2 / 9.0, 0.015);
    for (int code = Attack; code <= Defend; ++code)
        EXPECT_NEAR(attitudes[code] / 30000.0, 1 / 9.0, 0.015) << code;
    for (int c = 1; c <= 10; ++c)
        EXPECT_GT(corporations[c], 0) << c;
    for (int p = 2; p <= 24; ++p)
        EXPECT_GT(players[p], 0) << p;
}

TEST(Generator, NameAndShipKeepTheOldTailsBehindTheNewLengths) {
    VornakilRecord r = incoming(0, 0, 0);
    assignShortString(r.name, "ABCDEFGHIJKLMNOPQRST");      // 20 characters
    assignShortString(r.ship, "abcdefghijklmnopqrstuvwxy"); // 25 characters
    r.name.bytes[21] = 'z';                                 // beyond the old value
    creator::generateInvincible(r, clockAt(1234));
    EXPECT_EQ(shortStringValue(r.name), "Kaldo The Hunter");
    EXPECT_EQ(shortStringValue(r.ship), "The Taurean Nite Mare");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.name.bytes + 17), 9), "QRSTz\0\0\0\0"s);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ship.bytes + 22), 4), "vwxy");
}

TEST(Generator, TheSameClockReadingMakesTheSameRaider) {
    const ClockReading clock{13, 45, 7, 99};
    VornakilRecord first = incoming(0, 0, 0);
    VornakilRecord second = incoming(0, 0, 0);
    creator::generateInvincible(first, clock);
    creator::seedRandom(42); // whatever came before is forgotten
    creator::randomBelow(7);
    creator::generateInvincible(second, clock);
    expectSameRecord(first, second);
}

TEST(Generator, EveryPartOfTheClockReadingChangesTheSequence) {
    const ClockReading base{13, 45, 7, 50};
    const ClockReading changed[] = {
        {14, 45, 7, 50}, {13, 46, 7, 50}, {13, 45, 8, 50}, {13, 45, 7, 51}};
    auto firstDraws = [](ClockReading clock) {
        creator::seedFromClock(clock);
        std::vector<uint16_t> draws;
        for (int i = 0; i < 8; ++i)
            draws.push_back(creator::randomBelow(60000));
        return draws;
    };
    for (const ClockReading& c : changed)
        EXPECT_NE(firstDraws(base), firstDraws(c));
}

TEST(Generator, ClockReadingIsATimeOfDayInHundredths) {
    for (int i = 0; i < 20; ++i) {
        const ClockReading c = creator::readClock();
        EXPECT_TRUE(c.hour >= 0 && c.hour <= 23);
        EXPECT_TRUE(c.minute >= 0 && c.minute <= 59);
        EXPECT_TRUE(c.second >= 0 && c.second <= 60);
        EXPECT_TRUE(c.hundredths >= 0 && c.hundredths <= 99);
    }
}

// Pearson's statistic over n equally likely outcomes.
template <typename Draw> double chiSquare(int n, int samplesPerValue, Draw draw) {
    std::vector<int> counts(static_cast<size_t>(n));
    for (long i = 0; i < long{n} * samplesPerValue; ++i)
        ++counts[draw()];
    double sum = 0;
    for (int c : counts)
        sum += (c - samplesPerValue) * double(c - samplesPerValue) / samplesPerValue;
    return sum;
}

// Six standard deviations above the mean of the chi-square distribution.
double chiSquareBound(int n) {
    const double freedom = n - 1;
    return freedom + 6 * std::sqrt(2 * freedom);
}

TEST(Generator, RandomBelowIsUniform) {
    for (uint16_t n :
         std::initializer_list<uint16_t>{2, 9, 10, 23, 300, 989, 1590, 16235, 40000, 65535}) {
        creator::seedRandom(n * 7919u);
        const double statistic = chiSquare(n, 100, [n] { return creator::randomBelow(n); });
        EXPECT_LT(statistic, chiSquareBound(n)) << n;
    }
}

// The same test catches the bias of reducing a 16-bit draw modulo n.
TEST(Generator, UniformityTestCatchesAModuloBiasedDraw) {
    std::mt19937 engine(1);
    const int n = 40000;
    const double statistic = chiSquare(n, 100, [&] { return int(engine() >> 16) % n; });
    EXPECT_GT(statistic, chiSquareBound(n));
}

TEST(Generator, RandomBelowStaysBelowItsBound) {
    creator::seedRandom(7);
    EXPECT_EQ(creator::randomBelow(0), 0);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(creator::randomBelow(1), 0);
        EXPECT_LT(creator::randomBelow(3), 3);
        EXPECT_LT(creator::randomBelow(65535), 65535);
    }
}

TEST(Generator, TheSameSeedGivesTheSameSequence) {
    std::vector<uint16_t> first, second;
    creator::seedRandom(0);
    for (int i = 0; i < 100; ++i)
        first.push_back(creator::randomBelow(65535));
    creator::seedRandom(0);
    for (int i = 0; i < 100; ++i)
        second.push_back(creator::randomBelow(65535));
    EXPECT_EQ(first, second);
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), 100);
}

} // namespace
