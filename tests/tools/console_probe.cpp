// Draws a screen through the console and reports the keys it reads, for the terminal tests.
//   console_probe        shows "ready", then writes each key's number until "q" or end of input
//   console_probe paint  draws boxes, colours and the control glyphs, then waits for a key
//   console_probe above  writes a row of text and ends with the cursor above it
#include <cstring>

#include "console.h"

namespace {

void paint() {
    setTextColour(15);
    setBackground(1);
    moveCursor(1, 1);
    writeText("\xC9\xCD\xCD\xCD\xBB");
    setTextColour(132);
    setBackground(7);
    moveCursor(3, 2);
    writeText(" Blink ");
    setBackground(0);
    for (int c = 0; c < 16; ++c) {
        setTextColour(c);
        moveCursor(1 + c * 3, 4);
        writeText(c, 3);
    }
    setTextColour(7);
    moveCursor(1, 6);
    for (int b = 1; b < 32; ++b)
        writeText(static_cast<char>(b));
    writeText('\x7F');
    moveCursor(1, 7);
    writeText("Name\x1b]0;pwned\x07\x1b[2J");
    moveCursor(70, 22);
    writeText("bottom");
}

} // namespace

int main(int argc, char** argv) {
    consoleSetup();
    clearScreen();
    if (argc > 1 && std::strcmp(argv[1], "paint") == 0) {
        paint();
        readKey();
        exitProgram(0);
    }
    if (argc > 1 && std::strcmp(argv[1], "above") == 0) {
        moveCursor(5, 10);
        writeText("last row");
        moveCursor(1, 4);
        exitProgram(0);
    }
    writeText("ready");
    moveCursor(1, 3);
    int previous = -1;
    for (;;) {
        int k = readKey();
        if (k == keyEndOfInput) {
            writeText("EOF");
            exitProgram(0);
        }
        writeText(k);
        writeText(' ');
        if (k == 'q' && previous != 0) // a scan code of 113 (Alt+F10) is not the end
            exitProgram(0);
        previous = k;
    }
}
