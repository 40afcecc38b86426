// Raiders for test files: a record's values in one initialiser, and its 70 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "record.h"

struct Raider {
    std::string name{}, ship{};
    int16_t location = 0, fighters = 0, shields = 0, corbomite = 0, destination = 0, grudge1 = 0,
            grudge2 = 0, grudge3 = 0, attitude = 0;
};

// What lies behind the characters of the name and the ship: zero bytes, or letters
// ("bcd..." behind the name, "BCD..." behind the ship) so that a record read from the wrong
// place, or a tail the program should have kept, shows.
enum class Tails { zero, letters };

// A record holding the values.
VornakilRecord raiderRecord(const Raider& v, Tails tails = Tails::zero);

// A short string's 26 bytes: the length, the characters and whatever lies behind them.
std::string fieldBytes(const ShortString& s);

// A record's 70 bytes as the data file holds them.
std::string recordBytes(const VornakilRecord& r);
std::string recordBytes(const Raider& v, Tails tails = Tails::zero);

// The record in a slot of a data file's bytes; the bytes must reach past the slot.
VornakilRecord recordInSlot(std::string_view fileBytes, int slot);
