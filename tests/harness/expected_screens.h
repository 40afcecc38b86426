// Whole screens the programs must show, as the tests of every terminal compare them: the
// text of each row (UTF-8, code page 437 glyphs, trailing blanks dropped) and the colours
// of spans of cells, in the programs' PC palette numbers.
#pragma once

#include <string>
#include <vector>

#include "raider_fixture.h"

struct ColourSpan {
    int row;
    int first, last; // columns, 1-based, both included
    int fg, bg;
    bool blink = false;
};

struct ExpectedScreen {
    std::vector<std::string> rows; // 25
    std::vector<ColourSpan> colours;
};

// Texts at their columns on one row, blanks between them and trailing blanks dropped.
struct Placed {
    int column;
    std::string text;
};
std::string rowOf(std::initializer_list<Placed> parts);
// Columns a UTF-8 text takes, one for each character.
int columnsOf(std::string_view text);

// ---- The viewer ----

// Slot 0, a record of its own that must never show, then four raiders, each with its own
// name so that every page tells which slot was read.
extern const Raider viewerSlotZero;
std::vector<Raider> fourRaiders();
std::string viewerFileOf(const std::vector<Raider>& raiders);
// The first page of the four raiders' file, slot 1 of 4, every cell coloured.
ExpectedScreen viewerFirstPageOfFourRaiders();
extern const std::string viewerPrompt;

// ---- The creator ----

// Rows 1 to 7: the banner, its spans coloured.
void addCreatorBanner(ExpectedScreen& s);
// The footer box from column, rows topRow to topRow + 2, and the cleared row below it.
void addCreatorFooterBox(ExpectedScreen& s, int column, int topRow);
// The creator in a folder without the data file.
ExpectedScreen creatorNotFoundScreen();
