#include "raider_fixture.h"

VornakilRecord raiderRecord(const Raider& v) {
    VornakilRecord r;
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
    return r;
}

std::string recordBytes(const Raider& v) {
    uint8_t bytes[recordSize];
    encodeRecord(raiderRecord(v), bytes);
    return {reinterpret_cast<const char*>(bytes), sizeof bytes};
}
