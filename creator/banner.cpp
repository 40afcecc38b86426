#include <string>

#include "console.h"
#include "creator.h"
#include "screen_items.h"

namespace creator {

namespace {

constexpr int bannerColumn = 21;
constexpr int bannerInnerWidth = 37;
constexpr int footerInnerWidth = 73;

// A border row: the left corner, the fill repeated, the right corner.
void writeBorder(char left, char fill, int count, char right) {
    writeText(left);
    writeText(std::string(static_cast<size_t>(count), fill));
    writeText(right);
}

// A framed banner row whose middle is written in colours of its own.
void writeFramedRow(std::string_view middle, int text, int background) {
    writeText('\xBA');
    useColours(text, background);
    writeText(middle);
    useColours(4, 0);
    writeText('\xBA');
    writeLine();
}

} // namespace

void drawBanner() {
    useColours(4, 0);
    moveCursor(bannerColumn, 1);
    writeBorder('\xC9', '\xCD', bannerInnerWidth, '\xBB');

    moveCursor(bannerColumn, 2);
    writeFramedRow("   The Invincible Vornakil Creator   ", 1, 7);

    moveCursor(bannerColumn, 3);
    writeBorder('\xC7', '\xC4', bannerInnerWidth, '\xB6');

    moveCursor(bannerColumn, 4);
    writeText("\xBA              ");
    setTextColour(132);
    writeText(" Wibbix! ");
    setTextColour(4);
    writeText("              \xBA");
    writeLine();

    moveCursor(bannerColumn, 5);
    writeBorder('\xC7', '\xC4', bannerInnerWidth, '\xB6');

    moveCursor(bannerColumn, 6);
    writeFramedRow(bannerCredit, 1, 7);

    moveCursor(bannerColumn, 7);
    writeBorder('\xC8', '\xCD', bannerInnerWidth, '\xBC');

    useColours(15, 0);
}

void drawFooterBox(int column, int topRow, bool clearTopRow) {
    useColours(9, 0);
    if (clearTopRow) {
        moveCursor(1, topRow);
        clearToEol();
    }
    moveCursor(column, topRow);
    writeBorder('\xDA', '\xC4', footerInnerWidth, '\xBF');
    if (!clearTopRow)
        writeLine();

    moveCursor(column, topRow + 1);
    writeText('\xC3');
    useColours(4, 7);
    writeText("  The Invincible Vornakil Creator * ");
    writeText(creditText);
    useColours(9, 0);
    writeText('\xB4');
    writeLine();

    moveCursor(column, topRow + 2);
    writeBorder('\xC0', '\xC4', footerInnerWidth, '\xD9');
    writeLine();

    useColours(11, 0);
    clearToEol();
}

} // namespace creator
