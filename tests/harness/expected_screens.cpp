#include "expected_screens.h"

#include "screen_text.h"

namespace {

constexpr int black = 0, blue = 1, red = 4, lightGrey = 7, lightBlue = 9, lightCyan = 11,
              white = 15;

const std::string doubleBar = repeated(37, "\u2550");
const std::string singleBar37 = repeated(37, "\u2500");
const std::string singleBar73 = repeated(73, "\u2500");

ExpectedScreen blankScreen() {
    ExpectedScreen s;
    s.rows.assign(25, "");
    return s;
}

} // namespace

int columnsOf(std::string_view text) {
    int columns = 0;
    for (char c : text)
        columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return columns;
}

std::string rowOf(std::initializer_list<Placed> parts) {
    std::string row;
    for (const Placed& p : parts) {
        row.append(static_cast<size_t>(p.column - 1 - columnsOf(row)), ' ');
        row += p.text;
    }
    return row;
}

const Raider viewerSlotZero{"Slot Zero Never Shown", "Hidden", 77, 1, 1, 1, 1, 1, 1, 1, 1};

const std::string viewerPrompt = "      Enter Command - [+ - Q] ";

std::vector<Raider> fourRaiders() {
    return {
        {"Grak", "Blood Moon", 123, 5000, -200, 3, 456, -15, 24, -11, 2},
        {"Second", "Two", 2, 2, 2, 2, 2, 2, 2, 2, 1},
        {"Third", "Three", 3, 3, 3, 3, 3, 3, 3, 3, 4},
        {"Fourth", "Four", 4, 4, 4, 4, 4, 4, 4, 4, 7},
    };
}

std::string viewerFileOf(const std::vector<Raider>& raiders) {
    std::string bytes = recordBytes(viewerSlotZero);
    for (const Raider& r : raiders)
        bytes += recordBytes(r);
    return bytes;
}

ExpectedScreen viewerFirstPageOfFourRaiders() {
    ExpectedScreen s;
    s.rows = {
        "\u2554" + doubleBar + "\u2557",
        "\u2551                                     \u2551",
        "\u2551             - Wibbix! -             \u2551",
        "\u2551          Vornakil Viewer            \u2551",
        "\u2551                                     \u2551",
        "\u2551  Grudges are raw. A -15 is Corp #5  \u2551",
        "\u255A" + doubleBar + "\u255D",
        "      Vornakil Record No. 1 of 4",
        "",
        "    Vornakil Name.. : Grak",
        "    Ship's Name.... : Blood Moon",
        "    Location....... : 123",
        "    Fighters....... : 5000",
        "    Shields........ : -200",
        "    Corbomite...... : 3",
        "    Destination.... : 456",
        "    #1 Grudge...... : -15",
        "    #2 Grudge...... : 24",
        "    #3 Grudge...... : -11",
        "    Attitude....... : 2 - Bloodhunt!",
        "",
        viewerPrompt,
        "",
        "",
        "",
    };
    for (int row = 1; row <= 25; ++row) {
        if (row <= 7) {
            s.colours.push_back({row, 1, 39, white, blue});
            s.colours.push_back({row, 40, 80, lightGrey, black}); // as the clear screen left it
        } else if (row == 9 || row == 21 || row >= 23) {
            s.colours.push_back({row, 1, 80, lightGrey, black});
        } else {
            s.colours.push_back({row, 1, 80, white, black});
        }
    }
    return s;
}

void addCreatorBanner(ExpectedScreen& s) {
    s.rows[0] = rowOf({{21, "\u2554" + doubleBar + "\u2557"}});
    s.rows[1] = rowOf({{21, "\u2551   The Invincible Vornakil Creator   \u2551"}});
    s.rows[2] = rowOf({{21, "\u255F" + singleBar37 + "\u2562"}});
    s.rows[3] = rowOf({{21, "\u2551"}, {37, "Wibbix!"}, {59, "\u2551"}});
    s.rows[4] = s.rows[2];
    s.rows[5] = rowOf({{21, "\u2551   Forged for the keeper of sectors  \u2551"}});
    s.rows[6] = rowOf({{21, "\u255A" + doubleBar + "\u255D"}});
    s.colours.insert(s.colours.end(), {{2, 21, 21, red, black},
                                       {2, 22, 58, blue, lightGrey},
                                       {4, 36, 44, red, black, true},
                                       {4, 45, 59, red, black},
                                       {6, 22, 58, blue, lightGrey}});
}

void addCreatorFooterBox(ExpectedScreen& s, int column, int topRow) {
    const int right = column + 74;
    s.rows[topRow - 1] = rowOf({{column, "\u250C" + singleBar73 + "\u2510"}});
    s.rows[topRow] = rowOf({{column, "\u251C  The Invincible Vornakil Creator * Remakes raider 1 "
                                     "of VORNAKIL.DAT     \u2524"}});
    s.rows[topRow + 1] = rowOf({{column, "\u2514" + singleBar73 + "\u2518"}});
    s.rows[topRow + 2] = "";
    s.colours.insert(s.colours.end(), {{topRow, column, right, lightBlue, black},
                                       {topRow + 1, column, column, lightBlue, black},
                                       {topRow + 1, column + 1, right - 1, red, lightGrey},
                                       {topRow + 1, right, right, lightBlue, black},
                                       {topRow + 2, column, right, lightBlue, black},
                                       {topRow + 3, 1, 80, lightCyan, black}});
}

ExpectedScreen creatorNotFoundScreen() {
    ExpectedScreen s = blankScreen();
    addCreatorBanner(s);
    s.rows[8] = rowOf({{28, "VORNAKIL.DAT  not found!"}});
    s.rows[9] = rowOf({{28, "------> Halting! <------"}});
    s.colours.insert(s.colours.end(), {{9, 28, 51, white, black}, {10, 28, 51, white, black}});
    addCreatorFooterBox(s, 2, 12);
    return s;
}
