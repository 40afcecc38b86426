// The 70-byte raider record of VORNAKIL.DAT and its codec. The file has no header: slot n
// lies at byte n * 70, and every number is signed 16-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int recordSize = 70;
constexpr int shortStringCapacity = 25;

// A length byte and 25 character bytes. All 26 bytes are kept as read, so that an
// assignment changes only the length and the characters it stores.
struct ShortString {
    uint8_t bytes[shortStringCapacity + 1] = {};
};

// The value: as many characters as the length byte gives, at most 25.
std::string_view shortStringValue(const ShortString& s);
// Stores the length (cut to 25) and that many characters; the rest of the field stays.
void assignShortString(ShortString& s, std::string_view value);

struct VornakilRecord {
    ShortString name;
    ShortString ship;
    int16_t location = 0;
    int16_t fighters = 0;
    int16_t shields = 0;
    int16_t corbomite = 0;
    int16_t destination = 0;
    int16_t grudge1 = 0;
    int16_t grudge2 = 0;
    int16_t grudge3 = 0;
    int16_t attitude = 0;
};

// Stores a raider's values, from any struct that names them as the record does (the names
// as text): the one field list of the sample maker and the tests' raiders. The names go in
// as assignShortString puts them, so what lies behind their lengths stays.
template <class Values> void assignRaider(VornakilRecord& r, const Values& v) {
    assignShortString(r.name, v.name);
    assignShortString(r.ship, v.ship);
    r.location = v.location;
    r.fighters = v.fighters;
    r.shields = v.shields;
    r.corbomite = v.corbomite;
    r.destination = v.destination;
    r.grudge1 = v.grudge1;
    r.grudge2 = v.grudge2;
    r.grudge3 = v.grudge3;
    r.attitude = v.attitude;
}

// Little-endian, byte by byte.
void decodeRecord(const uint8_t (&bytes)[recordSize], VornakilRecord& r);
void encodeRecord(const VornakilRecord& r, uint8_t (&bytes)[recordSize]);
