#include "screen_items.h"

#include "console.h"

void writeRowItem(int column, int row, std::string_view label, std::string_view value) {
    moveCursor(column, row);
    writeText(label);
    writeText(value);
    clearToEol();
}

void writeRowItem(int column, int row, std::string_view label, int32_t value) {
    moveCursor(column, row);
    writeText(label);
    writeText(value);
    clearToEol();
}

void useColours(int text, int background) {
    setTextColour(text);
    setBackground(background);
}
