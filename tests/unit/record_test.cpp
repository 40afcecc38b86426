#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "raider_fixture.h"
#include "record.h"

namespace {

using namespace std::string_literals;
using Bytes = std::array<uint8_t, recordSize>;

ShortString shortStringOf(std::string_view field) {
    ShortString s;
    std::memcpy(s.bytes, field.data(), std::min(field.size(), sizeof s.bytes));
    return s;
}

// A record as it lies in the file: both strings carry old characters behind their length.
Bytes goldenRecord() {
    Bytes b{};
    const std::string strings =
        "\x05KaldoTAIL"s + std::string(16, '\xEE') + "\x03Shy" + "abcdefghijklmnopqrstuv";
    std::copy(strings.begin(), strings.end(), b.begin());
    const uint8_t numbers[18] = {
        0xE7, 0x03, // location 999
        0x01, 0x00, // fighters 1
        0xFF, 0xFF, // shields -1
        0x34, 0x12, // corbomite 0x1234
        0x00, 0x80, // destination -32768
        0xF1, 0xFF, // grudge1 -15
        0xFF, 0x7F, // grudge2 32767
        0x00, 0x01, // grudge3 256
        0x07, 0x00, // attitude 7
    };
    std::memcpy(b.data() + 52, numbers, sizeof numbers);
    return b;
}

TEST(RecordLayout, DecodesAndEncodesTheGoldenBytes) {
    const Bytes golden = goldenRecord();
    uint8_t in[recordSize];
    std::copy(golden.begin(), golden.end(), in);
    VornakilRecord r;
    decodeRecord(in, r);

    EXPECT_EQ(shortStringValue(r.name), "Kaldo");
    EXPECT_EQ(shortStringValue(r.ship), "Shy");
    EXPECT_EQ(r.location, 999);
    EXPECT_EQ(r.fighters, 1);
    EXPECT_EQ(r.shields, -1);
    EXPECT_EQ(r.corbomite, 0x1234);
    EXPECT_EQ(r.destination, -32768);
    EXPECT_EQ(r.grudge1, -15);
    EXPECT_EQ(r.grudge2, 32767);
    EXPECT_EQ(r.grudge3, 256);
    EXPECT_EQ(r.attitude, 7);

    uint8_t out[recordSize];
    encodeRecord(r, out);
    EXPECT_TRUE(std::equal(golden.begin(), golden.end(), out));
}

TEST(RecordLayout, EncodesFieldsSetInMemory) {
    VornakilRecord r;
    r.grudge1 = -15;
    r.location = 999;
    uint8_t out[recordSize];
    encodeRecord(r, out);
    EXPECT_EQ(out[52], 0xE7);
    EXPECT_EQ(out[53], 0x03);
    EXPECT_EQ(out[62], 0xF1);
    EXPECT_EQ(out[63], 0xFF);
}

TEST(ShortStrings, AssignmentChangesOnlyTheLengthAndTheCharactersItStores) {
    const std::string old = "\x14"
                            "ABCDEFGHIJKLMNOPQRST"
                            "vwxyz";
    struct Case {
        std::string_view value;
        std::string field;
    };
    const Case cases[] = {
        {"Kaldo The Hunter", "\x10"
                             "Kaldo The Hunter"
                             "QRST"
                             "vwxyz"s},
        {"", "\x00"
             "ABCDEFGHIJKLMNOPQRST"
             "vwxyz"s},
        {"12345678901234567890123", "\x17"
                                    "12345678901234567890123"
                                    "yz"s},
        // Cut to the capacity.
        {"123456789012345678901234567890", "\x19"
                                           "1234567890123456789012345"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value));
        ShortString s = shortStringOf(old);
        assignShortString(s, c.value);
        EXPECT_EQ(fieldBytes(s), c.field);
        EXPECT_EQ(shortStringValue(s), c.value.substr(0, shortStringCapacity));
    }
}

TEST(ShortStrings, ALengthAboveTheCapacityShowsTheFieldAndIsKept) {
    uint8_t bytes[recordSize] = {};
    bytes[0] = 200;
    std::memset(bytes + 1, 'n', 25);
    bytes[26] = 'X'; // the ship's length byte, which the name must not reach
    VornakilRecord r;
    decodeRecord(bytes, r);
    EXPECT_EQ(shortStringValue(r.name), std::string(25, 'n'));

    uint8_t out[recordSize];
    encodeRecord(r, out);
    EXPECT_EQ(out[0], 200);
}

} // namespace
