// Sounds one tone through the console, as the creator sounds its own: console_tone HZ MS.
// It reads no keys, as the creator does, so Ctrl-C, the signals and a hang-up end it the
// programs' own ways, the speaker's off among them.
#include <cstdlib>

#include "console.h"

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    consoleReadsNoKeys();
    consoleSetup();
    moveCursor(1, 1);
    writeText("sounding");
    updateScreen();
    toneOn(std::atoi(argv[1]));
    pause(std::atoi(argv[2]));
    toneOff();
    exitProgram(0);
}
