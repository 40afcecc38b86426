#include <algorithm>
#include <string_view>
#include <utility>

#include "console.h"
#include "screen_items.h"
#include "viewer.h"

namespace viewer {

namespace {

// In the unused-slot marker's words. Wider than a name: its row is the widest a page has.
constexpr std::string_view slotInUseMarker = " <In use by another program>";

constexpr std::string_view bannerRows[] = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xBA                                     \xBA",
    "\xBA             - Wibbix! -             \xBA",
    "\xBA          Vornakil Viewer            \xBA",
    "\xBA                                     \xBA",
    "\xBA  Grudges are raw. A -15 is Corp #5  \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};

constexpr int recordLabelWidth = 26; // "      Vornakil Record No. "
constexpr int fieldLabelWidth = 22;  // "    Vornakil Name.. : "

int digits(int32_t n) {
    int count = n < 0 ? 2 : 1;
    for (n = n < 0 ? -(n / 10) : n / 10; n != 0; n /= 10)
        ++count;
    return count;
}

void startRow(int row) {
    moveCursor(1, row);
}

void numberRow(int row, std::string_view label, int16_t value) {
    writeRowItem(1, row, label, int32_t{value});
}

void textRow(int row, std::string_view label, const ShortString& value) {
    writeRowItem(1, row, label, shortStringValue(value));
}

void labelRow(int row, std::string_view label) {
    startRow(row);
    writeText(label);
    clearToEol();
}

void drawPrompt() {
    // Row 21 stays as the clear screen left it.
    startRow(21);
    startRow(22);
    writeText("      Enter Command - [+ - Q] ");
    clearToEol();
}

// A slot another program holds: its labels, and no values, since none could be read.
void drawSlotInUse() {
    startRow(10);
    writeText("    Vornakil Name.. : ");
    writeText(slotInUseMarker);
    clearToEol();
    for (const auto& [row, label] : {std::pair<int, std::string_view>{11, "    Ship's Name.... : "},
                                     {12, "    Location....... : "},
                                     {13, "    Fighters....... : "},
                                     {14, "    Shields........ : "},
                                     {15, "    Corbomite...... : "},
                                     {16, "    Destination.... : "},
                                     {17, "    #1 Grudge...... : "},
                                     {18, "    #2 Grudge...... : "},
                                     {19, "    #3 Grudge...... : "},
                                     {20, "    Attitude....... : "}})
        labelRow(row, label);
    drawPrompt();
}

} // namespace

int widestPageRow(uint16_t count) {
    const int32_t highest = count < 2 ? 0 : count - 1;
    int widest = static_cast<int>(bannerRows[0].size());
    widest = std::max(widest, recordLabelWidth + digits(highest) + 4 + digits(highest));
    // Any raider's page can have a name of the field's whole length, or be of a slot
    // another program holds, whose marker is wider still; the attitude row, a number of six
    // characters and the longest words, is narrower.
    if (count >= 2)
        widest = std::max({widest, fieldLabelWidth + shortStringCapacity,
                           fieldLabelWidth + static_cast<int>(slotInUseMarker.size())});
    return widest;
}

void drawViewerBanner() {
    useColours(15, 1);
    for (std::string_view row : bannerRows) {
        writeText(row);
        writeLine();
    }
    setBackground(0);
}

void drawRecordPage(int16_t slot, uint16_t count) {
    startRow(8);
    writeText("      Vornakil Record No. ");
    writeText(int32_t{slot});
    writeText(" of ");
    // An empty file has no raiders rather than 65,535 of them.
    writeText(int32_t{count == 0 ? uint16_t{0} : static_cast<uint16_t>(count - 1)});
    clearToEol();

    if (slotInUse) {
        drawSlotInUse();
        return;
    }
    textRow(10, "    Vornakil Name.. : ", record.name);
    textRow(11, "    Ship's Name.... : ", record.ship);
    numberRow(12, "    Location....... : ", record.location);
    numberRow(13, "    Fighters....... : ", record.fighters);
    numberRow(14, "    Shields........ : ", record.shields);
    numberRow(15, "    Corbomite...... : ", record.corbomite);
    numberRow(16, "    Destination.... : ", record.destination);
    numberRow(17, "    #1 Grudge...... : ", record.grudge1);
    numberRow(18, "    #2 Grudge...... : ", record.grudge2);
    numberRow(19, "    #3 Grudge...... : ", record.grudge3);

    startRow(20);
    writeText("    Attitude....... : ");
    writeText(int32_t{record.attitude});
    writeText(attitudeWord);
    clearToEol();
    drawPrompt();
}

} // namespace viewer
