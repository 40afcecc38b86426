#include <cstdint>
#include <string>

#include "console.h"
#include "creator.h"
#include "raider_words.h"

namespace creator {

namespace {

// The left-hand items of rows 11, 13 to 15 and 17 are drawn first: each item clears the
// rest of its row.
void writeItem(int column, int row, std::string_view label, std::string_view value) {
    moveCursor(column, row);
    writeText(label);
    writeText(value);
    clearToEol();
}

void writeNumberItem(int column, int row, std::string_view label, int32_t value) {
    moveCursor(column, row);
    writeText(label);
    writeText(value);
    clearToEol();
}

void useColours(int text, int background) {
    setTextColour(text);
    setBackground(background);
}

void writeGrudgeRow(int k, int16_t grudge) {
    static constexpr std::string_view labels[] = {
        " #1 Grudge...... : ", " #2 Grudge...... : ", " #3 Grudge...... : "};
    const DecodedGrudge decoded = decodeGrudge(grudge);
    moveCursor(45, 12 + k);
    writeText(std::string(labels[k - 1]) + std::string(decoded.grudgeLabel));
    writeText(int32_t{decoded.grudgeNumber});
    clearToEol();
}

} // namespace

std::string trimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

int32_t valueOfText(std::string_view text) {
    const std::string trimmed = trimSpaces(text);
    std::string_view digits = trimmed;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty())
        return 0;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c - '0');
        if (value > int64_t{INT32_MAX} + 1)
            return 0;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return 0;
    return static_cast<int32_t>(value);
}

std::string withThousandsComma(std::string_view text) {
    std::string result(text);
    if (valueOfText(text) >= 1000)
        result.insert(result.size() - 3, ",");
    return result;
}

std::string paddedNumber(int32_t n, int width) {
    std::string digits = std::to_string(n);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), ' ');
    return digits;
}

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

    useColours(4, 0);
    writeItem(5, 11, "He Is Flying ", shortStringValue(r.ship));
    writeItem(43, 11, "His General Attitude Is ", attitudeWord);

    useColours(3, 0);
    writeItem(8, 13, "Fighters on Hand.... : ", withThousandsComma(paddedNumber(r.fighters, 5)));
    writeItem(8, 14, "Total Shields....... : ", withThousandsComma(paddedNumber(r.shields, 6)));
    writeItem(8, 15, "Corbomite Level..... : ", paddedNumber(r.corbomite, 6));
    writeGrudgeRow(1, r.grudge1);
    writeGrudgeRow(2, r.grudge2);
    writeGrudgeRow(3, r.grudge3);

    useColours(4, 0);
    writeNumberItem(7, 17, "Present Sector Location Is ", r.location);
    writeNumberItem(45, 17, "Current Sector Heading Is ", r.destination);

    drawFooterBox(3, 19, true);
}

} // namespace creator
