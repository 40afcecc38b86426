#include <ctime>

#include "creator.h"
#include "raider_words.h"

namespace creator {

namespace {

// A permuted congruential generator (PCG-XSH-RR, 64-bit state, 32-bit output): small, and
// its whole sequence is fixed by its seed, whatever the seed.
uint64_t randomState = 0;
constexpr uint64_t multiplier = 6364136223846793005ULL;
constexpr uint64_t increment = 1442695040888963407ULL;

uint32_t nextRandom() {
    const uint64_t old = randomState;
    randomState = old * multiplier + increment;
    const auto shifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rotation = static_cast<unsigned>(old >> 59);
    return (shifted >> rotation) | (shifted << ((32 - rotation) & 31));
}

constexpr std::string_view invincibleName = "Kaldo The Hunter";
constexpr std::string_view invincibleShip = "The Taurean Nite Mare";

constexpr int16_t fightersFloor = 7500;
constexpr int16_t shieldsFloor = 400;
constexpr int16_t corbomiteFloor = 50;

int16_t drawFrom(int16_t base, uint16_t n) {
    return static_cast<int16_t>(base + randomBelow(n));
}

} // namespace

void seedRandom(uint32_t seed) {
    randomState = 0;
    nextRandom();
    randomState += seed;
    nextRandom();
}

ClockReading readClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

// Hour and minute in the low half, second and hundredths in the high half.
void seedFromClock(ClockReading clock) {
    const auto low = static_cast<uint32_t>((clock.hour & 0xFF) << 8 | (clock.minute & 0xFF));
    const auto high = static_cast<uint32_t>((clock.second & 0xFF) << 8 | (clock.hundredths & 0xFF));
    seedRandom(high << 16 | low);
}

void seedFromClock() {
    seedFromClock(readClock());
}

uint16_t randomBelow(uint16_t n) {
    if (n == 0)
        return 0;
    // Draws from the top of the 32-bit range, where fewer than n values would be left for
    // the last turn of the remainder, are drawn again: every remainder is equally likely.
    const uint32_t lastAccepted = UINT32_MAX - (UINT32_MAX % n + 1) % n;
    uint32_t draw = nextRandom();
    while (draw > lastAccepted)
        draw = nextRandom();
    return static_cast<uint16_t>(draw % n);
}

void generateInvincible(VornakilRecord& r) {
    generateInvincible(r, readClock());
}

void generateInvincible(VornakilRecord& r, ClockReading clock) {
    seedFromClock(clock);
    r.location = drawFrom(11, 989);
    r.destination = drawFrom(11, 989);
    r.grudge1 = drawFrom(2, 23);
    r.grudge2 = drawFrom(2, 23);
    r.grudge3 = drawFrom(2, 23);
    if (r.location % 4 > 1)
        r.grudge2 = static_cast<int16_t>(-(randomBelow(10) + 11));
    const uint16_t a = randomBelow(9);
    r.attitude = static_cast<int16_t>(a > 0 ? a - 1 : 0);
    if (r.attitude == Defend)
        r.destination = r.location;
    if (r.attitude == Bloodhunt) {
        r.grudge2 = r.grudge1;
        r.grudge3 = r.grudge1;
    }
    if (r.fighters < fightersFloor)
        r.fighters = drawFrom(fightersFloor, 16235);
    if (r.shields < shieldsFloor)
        r.shields = drawFrom(shieldsFloor, 1590);
    if (r.corbomite < corbomiteFloor)
        r.corbomite = drawFrom(corbomiteFloor, 300);
    assignShortString(r.name, invincibleName);
    assignShortString(r.ship, invincibleShip);
}

} // namespace creator
