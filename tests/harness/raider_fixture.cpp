#include "raider_fixture.h"

#include <algorithm>

VornakilRecord raiderRecord(const Raider& v, Tails tails) {
    VornakilRecord r;
    if (tails == Tails::letters) {
        for (int i = 1; i <= shortStringCapacity; ++i) {
            r.name.bytes[i] = static_cast<uint8_t>('a' + i);
            r.ship.bytes[i] = static_cast<uint8_t>('A' + i);
        }
    }
    assignRaider(r, v);
    return r;
}

std::string fieldBytes(const ShortString& s) {
    return {reinterpret_cast<const char*>(s.bytes), sizeof s.bytes};
}

std::string recordBytes(const VornakilRecord& r) {
    uint8_t bytes[recordSize];
    encodeRecord(r, bytes);
    return {reinterpret_cast<const char*>(bytes), sizeof bytes};
}

std::string recordBytes(const Raider& v, Tails tails) {
    return recordBytes(raiderRecord(v, tails));
}

VornakilRecord recordInSlot(std::string_view fileBytes, int slot) {
    uint8_t bytes[recordSize];
    std::copy_n(fileBytes.begin() + slot * recordSize, recordSize, bytes);
    VornakilRecord r;
    decodeRecord(bytes, r);
    return r;
}
