// libFuzzer target: arbitrary 70-byte records, decoded and shown the way both programs
// show them (describeAttitude, the viewer's page, the creator's statistics screen), then
// sent through the terminal renderer. Built with AddressSanitizer, which stops any read
// outside the record's bytes, and UndefinedBehaviorSanitizer, which stops any overflow.
// The target itself checks that each name shows no more than its field holds and that
// the bytes for the terminal hold no control byte but the renderer's own sequences.
//
// Input: the 70 record bytes, then optionally the slot and the count (16 bits each, little
// endian), the terminal's rows and columns (a byte each) and a byte whose low bit picks a
// code page 437 terminal instead of a UTF-8 one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "console.h"
#include "creator.h"
#include "raider_words.h"
#include "render.h"
#include "screen.h"
#include "viewer.h"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "record_fuzz: %s\n", what.c_str());
    std::abort();
}

struct Setting {
    int16_t slot = 1;
    uint16_t count = 2;
    RenderTarget target;
};

// A terminal that moves every way and draws lines in its alternate set.
RenderTarget everyCapability() {
    RenderTarget t = ecma48Target();
    t.newlineToColumnOne = true;
    t.cursorUpBy = t.cursorDownBy = t.cursorForwardBy = t.cursorBackBy = true;
    t.columnAddress = t.rowAddress = true;
    t.carriageReturn = capString("\r");
    t.cursorBack = capString("\b");
    t.acsEnable = capString("\x1b)0");
    t.acsStart = capString("\x0e");
    t.acsEnd = capString("\x0f");
    for (size_t i = 0; i < acsLetters.size(); ++i)
        t.acs[i] = acsLetters[i];
    return t;
}

Setting settingFrom(const uint8_t* extra, size_t size) {
    Setting s;
    if (size >= 4) {
        s.slot = static_cast<int16_t>(extra[0] | extra[1] << 8);
        s.count = static_cast<uint16_t>(extra[2] | extra[3] << 8);
    }
    if (size >= 6) {
        // A terminal reports at least one row and one column.
        s.target.rows = extra[4] == 0 ? 1 : extra[4];
        s.target.columns = extra[5] == 0 ? 1 : extra[5];
    }
    if (size >= 7) {
        // Each codeset, on today's ECMA-48 terminal or one with every capability.
        const int rows = s.target.rows, columns = s.target.columns;
        s.target = (extra[6] & 8) != 0 ? everyCapability() : ecma48Target();
        s.target.rows = rows;
        s.target.columns = columns;
        s.target.codeset = static_cast<Codeset>((extra[6] & 7) % 5);
    }
    return s;
}

// The field's value as the file holds it: at most 25 of its characters.
std::string_view storedValue(const uint8_t* field) {
    const size_t length = field[0] < shortStringCapacity ? field[0] : shortStringCapacity;
    return {reinterpret_cast<const char*>(field + 1), length};
}

// The page's row shows the label, then exactly the value, then blanks.
void expectRow(const Screen& screen, int row, std::string_view label, std::string_view value) {
    const std::string shown = rowBytes(screen, row);
    const std::string expected = std::string(label) + std::string(value);
    if (shown.compare(0, expected.size(), expected) != 0 ||
        shown.find_first_not_of(' ', expected.size()) != std::string::npos)
        fault("row " + std::to_string(row) + " shows more or other than its field");
}

// ESC [, parameter bytes (digits, ";" and a leading "?"), one final byte of the few the
// renderer uses; or the designation of a character set. Returns the index after the sequence.
size_t skipSequence(const std::string& out, size_t at) {
    if (at + 2 < out.size() && (out[at + 1] == '(' || out[at + 1] == ')') &&
        (out[at + 2] == '0' || out[at + 2] == 'B'))
        return at + 3;
    if (at + 1 >= out.size() || out[at + 1] != '[')
        fault("ESC not followed by [");
    size_t i = at + 2;
    if (i < out.size() && out[i] == '?')
        ++i;
    while (i < out.size() && ((out[i] >= '0' && out[i] <= '9') || out[i] == ';'))
        ++i;
    if (i >= out.size())
        fault("sequence without a final byte");
    if (std::string_view("HJmhlABCDGdXbK").find(out[i]) == std::string_view::npos)
        fault("sequence ending in byte " + std::to_string(static_cast<unsigned char>(out[i])));
    return i + 1;
}

// One UTF-8 character: well formed, shortest form, no surrogate, no C1 control. Returns the
// index after it.
size_t skipUtf8(const std::string& out, size_t at) {
    const auto lead = static_cast<unsigned char>(out[at]);
    const int extra = lead >= 0xF0 && lead <= 0xF4   ? 3
                      : lead >= 0xE0 && lead <= 0xEF ? 2
                      : lead >= 0xC2 && lead <= 0xDF ? 1
                                                     : -1;
    if (extra < 0 || at + static_cast<size_t>(extra) >= out.size())
        fault("malformed or cut UTF-8 at byte " + std::to_string(lead));
    uint32_t cp = lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(out[at + static_cast<size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            fault("malformed UTF-8 continuation");
        cp = cp << 6 | (next & 0x3F);
    }
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        fault("UTF-8 overlong or out of range");
    if (cp >= 0x80 && cp <= 0x9F)
        fault("C1 control in the output");
    return at + static_cast<size_t>(extra) + 1;
}

// What goes to the terminal holds nothing a terminal would obey but the renderer's own
// sequences.
void checkTerminalBytes(const std::string& out, Codeset codeset) {
    size_t i = 0;
    while (i < out.size()) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B)
            i = skipSequence(out, i);
        else if (b == '\n' || b == '\r' || b == '\b' || b == 0x0E || b == 0x0F)
            ++i; // the cursor's moves and the character set's shifts
        else if (b < 0x20 || b == 0x7F)
            fault("control byte " + std::to_string(b) + " in the output");
        else if (b < 0x80)
            ++i;
        else if (codeset == Codeset::utf8)
            i = skipUtf8(out, i);
        else if (codeset == Codeset::ascii)
            fault("byte " + std::to_string(b) + " beyond ASCII");
        else if (b <= 0x9F)
            fault("C1 byte " + std::to_string(b) + " in 8-bit output");
        else
            ++i;
    }
}

void render(const Screen* shown, const Screen& next, const RenderTarget& target) {
    std::string out;
    renderScreen(shown, next, target, out);
    checkTerminalBytes(out, target.codeset);
    out.clear();
    renderText(next, target, out);
    checkTerminalBytes(out, target.codeset);
}

void startScreen() {
    setTextColour(7);
    setBackground(0);
    clearScreen();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < static_cast<size_t>(recordSize))
        return 0;
    const Setting setting = settingFrom(data + recordSize, size - recordSize);

    // The record's bytes alone on the heap: a read past them is a read past the record.
    auto bytes = std::make_unique<uint8_t[]>(recordSize);
    std::memcpy(bytes.get(), data, recordSize);
    decodeRecord(*reinterpret_cast<const uint8_t(*)[recordSize]>(bytes.get()), viewer::record);
    const int16_t location = viewer::record.location;

    // Each field alone on the heap too.
    for (const ShortString& field : {viewer::record.name, viewer::record.ship}) {
        const auto alone = std::make_unique<ShortString>(field);
        if (shortStringValue(*alone) != storedValue(field.bytes))
            fault("a name reads other than its stored characters");
    }

    // The viewer's page.
    startScreen();
    viewer::drawViewerBanner();
    describeAttitude(viewer::record, viewerAttitudeWords, viewer::attitudeWord);
    viewer::drawRecordPage(setting.slot, setting.count);
    const Screen page = consoleScreen();
    expectRow(page, 10, "    Vornakil Name.. : ",
              location == 0 ? unusedSlotMarker : storedValue(bytes.get()));
    expectRow(page, 11, "    Ship's Name.... : ", storedValue(bytes.get() + 26));
    expectRow(page, 12, "    Location....... : ", std::to_string(location));
    render(nullptr, page, setting.target);

    // The creator's statistics screen, over a record of its own on the heap.
    auto record = std::make_unique<VornakilRecord>();
    decodeRecord(*reinterpret_cast<const uint8_t(*)[recordSize]>(bytes.get()), *record);
    startScreen();
    creator::setCredits();
    creator::drawBanner();
    creator::showStatistics(*record);
    const Screen statistics = consoleScreen();
    render(nullptr, statistics, setting.target);
    render(&page, statistics, setting.target);
    render(&statistics, page, setting.target);
    return 0;
}
