// Raiders for test files: a record's values in one initialiser, and its 70 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "record.h"

struct Raider {
    std::string name, ship;
    int16_t location = 0, fighters = 0, shields = 0, corbomite = 0, destination = 0, grudge1 = 0,
            grudge2 = 0, grudge3 = 0, attitude = 0;
};

// A record holding the values, the fields' tails zero.
VornakilRecord raiderRecord(const Raider& v);
std::string recordBytes(const Raider& v);
