#include <cstdint>
#include <string>

#include "console.h"
#include "creator.h"
#include "number_text.h"
#include "raider_words.h"
#include "screen_items.h"

namespace creator {

namespace {

void writeGrudgeRow(int k, int16_t grudge) {
    static constexpr std::string_view labels[] = {
        " #1 Grudge...... : ", " #2 Grudge...... : ", " #3 Grudge...... : "};
    const DecodedGrudge decoded = decodeGrudge(grudge);
    writeRowItem(45, 12 + k, std::string(labels[k - 1]) + std::string(decoded.grudgeLabel),
                 int32_t{decoded.grudgeNumber});
}

} // namespace

void centreOnRow(int row, std::string_view text) {
    moveCursor(1, row);
    clearToEol();
    writeText(text, static_cast<int>(text.size() / 2) + 40);
}

void showStatistics(VornakilRecord& r) {
    describeAttitude(r, creatorAttitudeWords, attitudeWord);

    centreOnRow(9, std::string("Current Statistics For The Invincible Vornakil ") +
                       std::string(shortStringValue(r.name)));
    clearToEol();

    // The left-hand items of rows 11, 13 to 15 and 17 are drawn first: each item clears the
    // rest of its row.
    useColours(4, 0);
    writeRowItem(5, 11, "He Is Flying ", shortStringValue(r.ship));
    writeRowItem(43, 11, "His General Attitude Is ", attitudeWord);

    useColours(3, 0);
    writeRowItem(8, 13, "Fighters on Hand.... : ", withThousandsComma(paddedNumber(r.fighters, 5)));
    writeRowItem(8, 14, "Total Shields....... : ", withThousandsComma(paddedNumber(r.shields, 6)));
    writeRowItem(8, 15, "Corbomite Level..... : ", paddedNumber(r.corbomite, 6));
    writeGrudgeRow(1, r.grudge1);
    writeGrudgeRow(2, r.grudge2);
    writeGrudgeRow(3, r.grudge3);

    useColours(4, 0);
    writeRowItem(7, 17, "Present Sector Location Is ", r.location);
    writeRowItem(45, 17, "Current Sector Heading Is ", r.destination);

    drawFooterBox(3, 19, true);
}

} // namespace creator
