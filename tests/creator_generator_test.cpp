// The invincible raider: its draws, their order and conditions, the floors, and the
// generator behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "codes.h"
#include "creator.h"
#include "record.h"

namespace {

using namespace std::string_literals;
using creator::ClockReading;

// The index counts hundredths of a second from midnight: 1234 becomes 0:00:12.34 and 360000
// becomes 1:00:00.00. After 8640000, a whole day, the readings repeat.
ClockReading clockAt(int index) {
    return {index / 360000 % 24, index / 6000 % 60, index / 100 % 60, index % 100};
}

// Location 0 lies outside the 11 to 999 that the generator draws, so a location left as it came
// would show.
VornakilRecord incoming(int16_t fighters, int16_t shields, int16_t corbomite) {
    VornakilRecord r;
    r.fighters = fighters;
    r.shields = shields;
    r.corbomite = corbomite;
    r.location = 0;
    r.attitude = 5;
    return r;
}

// What the generator must make, drawn here in the documented order from the same seed.
VornakilRecord expectedRaider(VornakilRecord r, ClockReading clock) {
    // The generator's state is shared by the whole program, so seeding here starts a known
    // sequence. Each randomBelow call below uses up part of it; swapping two calls would change
    // every field from there on.
    creator::seedFromClock(clock);
    r.location = static_cast<int16_t>(11 + creator::randomBelow(989));
    r.destination = static_cast<int16_t>(11 + creator::randomBelow(989));
    r.grudge1 = static_cast<int16_t>(2 + creator::randomBelow(23));
    r.grudge2 = static_cast<int16_t>(2 + creator::randomBelow(23));
    r.grudge3 = static_cast<int16_t>(2 + creator::randomBelow(23));
    // The first draw for grudge2 is thrown away here but has still been used up. The new one runs
    // from -11 to -20, so a negative grudge2 marks a corporation and a positive one a player.
    if (r.location % 4 >= 2)
        r.grudge2 = static_cast<int16_t>(-11 - creator::randomBelow(10));
    // Nine draws fall on eight attitudes: 0 and 1 both give attitude 0, 2 gives 1, and 8 gives 7.
    const int a = creator::randomBelow(9);
    r.attitude = static_cast<int16_t>(a > 0 ? a - 1 : 0);
    // The two attitude rules only copy fields already drawn. They take no draw of their own, so
    // the floors below meet the same sequence whatever the attitude.
    if (r.attitude == Defend)
        r.destination = r.location;
    if (r.attitude == Bloodhunt)
        r.grudge2 = r.grudge3 = r.grudge1;
    // A floor takes a draw only when the value is below it, so fighters of 7500 leave the next
    // draw to the shields. The highest result, 7500 + 16234 = 23734, still fits 16 signed bits.
    if (r.fighters < 7500)
        r.fighters = static_cast<int16_t>(7500 + creator::randomBelow(16235));
    if (r.shields < 400)
        r.shields = static_cast<int16_t>(400 + creator::randomBelow(1590));
    if (r.corbomite < 50)
        r.corbomite = static_cast<int16_t>(50 + creator::randomBelow(300));
    // The record was passed by value with its old name and ship, so bytes beyond the new lengths
    // are kept here as the generator must keep them.
    assignShortString(r.name, "Kaldo The Hunter");
    assignShortString(r.ship, "The Taurean Nite Mare");
    return r;
}

// The names are compared over their whole arrays, so the length byte and the leftover bytes behind
// the text count too.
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
    // The search steps through neighbouring hundredths, at most 1000 seconds of clock time. The
    // rarest raider asked for, one attitude with one remainder of the location, turns up about
    // once in 36 readings.
    for (int i = from; i < from + 100000; ++i) {
        // Each try starts from a fresh record with zero counts. Callers repeat the returned
        // reading on the same kind of record to get the same raider again.
        VornakilRecord r = incoming(0, 0, 0);
        creator::generateInvincible(r, clockAt(i));
        if (condition(r))
            return clockAt(i);
    }
    // ADD_FAILURE marks the test as failed without ending it, so the caller goes on with a default
    // reading.
    ADD_FAILURE() << "no clock reading gives the raider looked for";
    return {};
}

// Compares the generator with expectedRaider over 400 clock readings for each starting record.
// Since the floors decide which draws happen, the records put the three values on different sides
// of them, alone and together.
TEST(Generator, DrawsInOrderAndOnlyWhenTheirConditionsHold) {
    struct Case {
        const char* what;
        int16_t fighters, shields, corbomite;
    };
    const Case records[] = {
        {"all below their floors", 0, 0, 0},      {"one below each floor", 7499, 399, 49},
        {"exactly at each floor", 7500, 400, 50}, {"largest values", 32767, 32767, 32767},
        {"negative values", -1, -1, -1},          {"most negative values", -32768, -32768, -32768},
        {"only fighters low", 100, 1000, 1000},   {"only corbomite low", 8000, 1000, 10},
    };
    for (const Case& c : records) {
        for (int i = 0; i < 400; ++i) {
            SCOPED_TRACE(testing::Message() << c.what << ", clock " << i * 997);
            const ClockReading clock = clockAt(i * 997);
            VornakilRecord r = incoming(c.fighters, c.shields, c.corbomite);
            // The expected raider comes first because generateInvincible changes r in place. Both
            // seed from the same clock, so the draws used up here do not reach the second call.
            const VornakilRecord expected = expectedRaider(r, clock);
            creator::generateInvincible(r, clock);
            expectSameRecord(expected, r);
            // One wrong draw would spoil most of the 3200 comparisons, so the first mismatch ends
            // the test.
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// Read as unsigned, -1 would be 65535, pass every floor and be kept. The cases with -1 expect a
// replacement, which only a signed comparison gives.
TEST(Generator, FloorsAreComparedAsSigned16BitValues) {
    struct Case {
        int16_t value;
        bool kept;
    };
    const Case fighters[] = {{7499, false}, {7500, true}, {32767, true}, {-1, false}, {0, false}};
    const Case shields[] = {{399, false}, {400, true}, {32767, true}, {-1, false}};
    // 1590 is far above 349, the highest corbomite ever drawn, and must stay: the floors raise low
    // values but never cut high ones.
    const Case corbomite[] = {{49, false}, {50, true}, {1590, true}, {-1, false}};
    for (int seed = 0; seed < 50; ++seed) {
        for (const Case& c : fighters) {
            // The other two values sit exactly on their floors and take no draw, so only the value
            // under test can change.
            VornakilRecord r = incoming(c.value, 400, 50);
            creator::generateInvincible(r, clockAt(seed * 31));
            if (c.kept)
                EXPECT_EQ(r.fighters, c.value);
            else
                EXPECT_TRUE(r.fighters >= 7500 && r.fighters < 7500 + 16235) << c.value;
        }
        for (const Case& c : shields) {
            VornakilRecord r = incoming(7500, c.value, 50);
            creator::generateInvincible(r, clockAt(seed * 31));
            if (c.kept)
                EXPECT_EQ(r.shields, c.value);
            else
                EXPECT_TRUE(r.shields >= 400 && r.shields < 400 + 1590) << c.value;
        }
        for (const Case& c : corbomite) {
            VornakilRecord r = incoming(7500, 400, c.value);
            creator::generateInvincible(r, clockAt(seed * 31));
            if (c.kept)
                EXPECT_EQ(r.corbomite, c.value);
            else
                EXPECT_TRUE(r.corbomite >= 50 && r.corbomite <= 349) << c.value;
        }
    }
}

// Without the Defend rule the two sectors would be separate draws and agree only about once in 989
// raiders.
TEST(Generator, DefendHeadsForItsOwnSector) {
    const ClockReading clock =
        findClock([](const VornakilRecord& r) { return r.attitude == Defend; });
    VornakilRecord r = incoming(0, 0, 0);
    creator::generateInvincible(r, clock);
    EXPECT_EQ(r.destination, r.location);
}

TEST(Generator, BloodhuntNamesOnePlayerThreeTimesEvenWhereACorporationWasDrawn) {
    // Remainders 2 and 3 put a negative corporation number in grudge2 before the attitude is
    // known, and Bloodhunt must overwrite it. Remainders 0 and 1 cover raiders without that draw.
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
        // Replays the sequence by hand instead of through expectedRaider. The bounds must be asked
        // for in the generator's order: location, destination, three grudges, then the corporation
        // if there is one.
        creator::seedFromClock(clock);
        std::vector<int> draws;
        for (uint16_t n : {989, 989, 23, 23, 23})
            draws.push_back(creator::randomBelow(n));
        const bool corporation = remainder >= 2;
        // Index 5 exists only for remainders 2 and 3, which is why the check of grudge2 below asks
        // for corporation before it reads draws[5].
        if (corporation)
            draws.push_back(creator::randomBelow(10));
        const int attitudeDraw = creator::randomBelow(9);
        const int fightersDraw = creator::randomBelow(16235);
        const int shieldsDraw = creator::randomBelow(1590);
        const int corbomiteDraw = creator::randomBelow(300);

        VornakilRecord r = incoming(0, 0, 0);
        creator::generateInvincible(r, clock);
        EXPECT_EQ(r.location, 11 + draws[0]);
        // Under Bloodhunt the corporation draw is used up but its number overwritten by grudge1,
        // so it can be compared only for other attitudes.
        if (corporation && r.attitude != Bloodhunt) {
            EXPECT_EQ(r.grudge2, -11 - draws[5]);
        }
        EXPECT_EQ(r.attitude, attitudeDraw > 0 ? attitudeDraw - 1 : 0);
        EXPECT_EQ(r.fighters, 7500 + fightersDraw);
        EXPECT_EQ(r.shields, 400 + shieldsDraw);
        EXPECT_EQ(r.corbomite, 50 + corbomiteDraw);
    }
}

// The step of 2879 shares no factor with the 8640000 hundredths of a day, so all 30000 readings
// are different, though they run over about ten days.
TEST(Generator, ManyClockReadingsKeepEveryFieldInRange) {
    int attitudes[8] = {};
    int corporations[11] = {};
    int players[25] = {};
    for (int i = 0; i < 30000; ++i) {
        const ClockReading clock = clockAt(i * 2879);
        VornakilRecord r = incoming(-5, -5, -5);
        creator::generateInvincible(r, clock);
        SCOPED_TRACE(i);
        // The range checks are ASSERTs because attitude and grudges index the counting arrays
        // below; a value out of range ends the test before it is used.
        ASSERT_TRUE(r.location >= 11 && r.location <= 999);
        ASSERT_TRUE(r.destination >= 11 && r.destination <= 999);
        ASSERT_TRUE(r.attitude >= 0 && r.attitude <= 7);
        ASSERT_TRUE(r.grudge1 >= 2 && r.grudge1 <= 24);
        ASSERT_TRUE(r.grudge3 >= 2 && r.grudge3 <= 24);
        if (r.grudge2 < 0) {
            ASSERT_TRUE(r.grudge2 >= -20 && r.grudge2 <= -11);
            ASSERT_GE(r.location % 4, 2);
            ASSERT_NE(r.attitude, Bloodhunt);
            // Maps -11 to 1 and -20 to 10, leaving index 0 unused.
            ++corporations[-r.grudge2 - 10];
        } else {
            ASSERT_TRUE(r.grudge2 >= 2 && r.grudge2 <= 24);
        }
        // The other direction of the rule above: a location with remainder 2 or 3 must have a
        // corporation unless Bloodhunt replaced it.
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
    // Over 30000 raiders a share of 1/9 has a standard deviation of about 0.0018, so the margin of
    // 0.015 is some eight of them.
    for (int code = Attack; code <= Defend; ++code)
        EXPECT_NEAR(attitudes[code] / 30000.0, 1 / 9.0, 0.015) << code;
    for (int c = 1; c <= 10; ++c)
        EXPECT_GT(corporations[c], 0) << c;
    for (int p = 2; p <= 24; ++p)
        EXPECT_GT(players[p], 0) << p;
}

// Byte 0 holds the length and the text starts at byte 1. The new name fills bytes 1 to 16 and the
// new ship 1 to 21, so the old text must survive from bytes 17 and 22.
TEST(Generator, NameAndShipKeepTheOldTailsBehindTheNewLengths) {
    VornakilRecord r = incoming(0, 0, 0);
    assignShortString(r.name, "ABCDEFGHIJKLMNOPQRST");      // 20 characters
    assignShortString(r.ship, "abcdefghijklmnopqrstuvwxy"); // 25 characters
    r.name.bytes[21] = 'z';                                 // beyond the old value
    creator::generateInvincible(r, clockAt(1234));
    EXPECT_EQ(shortStringValue(r.name), "Kaldo The Hunter");
    EXPECT_EQ(shortStringValue(r.ship), "The Taurean Nite Mare");
    // The zeros behind z were never written, so they also show that a new record starts with an
    // empty name array. The s suffix keeps them in the literal, which would otherwise end at the
    // first one.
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
    // Each call seeds again, so the order of the two calls in the comparison does not matter.
    // Eight draws below 60000 make a chance match between different seeds negligible.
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

// A second of 60 is accepted because the C time structure allows it for a leap second.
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
    // Every value is expected samplesPerValue times. The draw must stay below n, as it indexes
    // counts directly.
    std::vector<int> counts(static_cast<size_t>(n));
    for (long i = 0; i < long{n} * samplesPerValue; ++i)
        ++counts[draw()];
    double sum = 0;
    // With 100 expected, a count of 110 adds 10 * 10 / 100 = 1. The conversion to double keeps the
    // square from overflowing and the quotient from being cut to a whole number.
    for (int c : counts)
        sum += (c - samplesPerValue) * double(c - samplesPerValue) / samplesPerValue;
    return sum;
}

// Six standard deviations above the mean of the chi-square distribution.
double chiSquareBound(int n) {
    // The mean equals the degrees of freedom and the variance is twice that. For n = 2 the bound
    // is 1 + 6 * 1.41, about 9.5.
    const double freedom = n - 1;
    return freedom + 6 * std::sqrt(2 * freedom);
}

// The seeds are fixed, so a run either always passes or always fails. Most bounds do not divide
// 65536, where an uneven reduction would show.
TEST(Generator, RandomBelowIsUniform) {
    for (uint16_t n : {2, 9, 10, 23, 300, 989, 1590, 16235, 40000, 65535}) {
        creator::seedRandom(n * 7919u);
        const double statistic = chiSquare(n, 100, [n] { return creator::randomBelow(n); });
        EXPECT_LT(statistic, chiSquareBound(n)) << n;
    }
}

// The same test catches the bias of reducing a 16-bit draw modulo n.
TEST(Generator, UniformityTestCatchesAModuloBiasedDraw) {
    std::mt19937 engine(1);
    const int n = 40000;
    // 65536 values modulo 40000 reach 0 to 25535 twice and the rest once, so counts gather near
    // 122 and 61 instead of 100. The statistic rises to several hundred thousand against a bound
    // near 41700.
    const double statistic = chiSquare(n, 100, [&] { return int(engine() >> 16) % n; });
    EXPECT_GT(statistic, chiSquareBound(n));
}

TEST(Generator, RandomBelowStaysBelowItsBound) {
    creator::seedRandom(7);
    // Nothing lies below 0, yet the bound is accepted and gives 0.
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
    // A generator stuck on one value would pass the comparison above; this rules it out.
    EXPECT_NE(std::count(first.begin(), first.end(), first[0]), 100);
}

} // namespace
