#include "record.h"

#include <algorithm>
#include <array>

namespace {

constexpr int nameOffset = 0;
constexpr int shipOffset = 26;
constexpr int numbersOffset = 52;
static_assert(numbersOffset + 9 * 2 == recordSize);

int16_t decodeNumber(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

void encodeNumber(int16_t v, uint8_t* p) {
    const auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u & 0xFF);
    p[1] = static_cast<uint8_t>(u >> 8);
}

// The nine numbers in file order.
template <typename Record> auto numberFields(Record& r) {
    return std::array{&r.location, &r.fighters, &r.shields, &r.corbomite, &r.destination,
                      &r.grudge1,  &r.grudge2,  &r.grudge3, &r.attitude};
}

} // namespace

std::string_view shortStringValue(const ShortString& s) {
    // A length above the capacity lies outside the format: show what the field holds.
    const size_t length = std::min<size_t>(s.bytes[0], shortStringCapacity);
    return {reinterpret_cast<const char*>(s.bytes + 1), length};
}

void assignShortString(ShortString& s, std::string_view value) {
    const size_t length = std::min<size_t>(value.size(), shortStringCapacity);
    s.bytes[0] = static_cast<uint8_t>(length);
    std::copy_n(value.data(), length, reinterpret_cast<char*>(s.bytes + 1));
}

void decodeRecord(const uint8_t (&bytes)[recordSize], VornakilRecord& r) {
    std::copy_n(bytes + nameOffset, sizeof r.name.bytes, r.name.bytes);
    std::copy_n(bytes + shipOffset, sizeof r.ship.bytes, r.ship.bytes);
    int offset = numbersOffset;
    for (int16_t* field : numberFields(r)) {
        *field = decodeNumber(bytes + offset);
        offset += 2;
    }
}

void encodeRecord(const VornakilRecord& r, uint8_t (&bytes)[recordSize]) {
    std::copy_n(r.name.bytes, sizeof r.name.bytes, bytes + nameOffset);
    std::copy_n(r.ship.bytes, sizeof r.ship.bytes, bytes + shipOffset);
    int offset = numbersOffset;
    for (const int16_t* field : numberFields(r)) {
        encodeNumber(*field, bytes + offset);
        offset += 2;
    }
}
