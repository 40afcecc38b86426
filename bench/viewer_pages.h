// A raider file opened the way the viewer opens it, and the viewer's pages drawn from it
// into the console's screen by the viewer's own functions, with no terminal behind them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "keys.h"
#include "render.h"
#include "screen.h"

// Writes a raider file in a scratch directory with the sample tool (sampleArgs go before
// the path; none gives the sample raiders), opens it as the viewer's data file and draws
// the banner on a cleared screen. The file leaves the disk as soon as it is open. False,
// with the reason on stderr, when a step fails.
bool openSampleFile(const std::vector<std::string>& sampleArgs);
// openSampleFile for the sample raiders, the first time only.
bool sampleRaidersOpen();

// Reads the slot into the record buffer and draws its page, as the browse loop does.
void drawPage(int16_t slot);
// Every raider's page as the terminal is to show it, slot 1 first.
std::vector<Screen> allPages();

// The browse loop's state between two "+".
struct BrowsePass {
    KeyDecoder decoder;
    std::chrono::steady_clock::time_point lastInput;
    std::string keys;
    RenderTarget target; // xterm-256color, 80x25, UTF-8
    TerminalPen pen;     // the terminal's, carried from pass to pass
    Screen shown;        // what the terminal shows
    std::string out;     // what the last pass sent
};

// Slot 1's page drawn and shown.
void startBrowsing(BrowsePass& p);
// One "+" the whole way round the browse loop: the key decoded and echoed, the next slot
// read and described, its page drawn into the screen, and the bytes that bring the
// terminal from the old page to the new one. Left out are only the console's own system
// calls: the wait for keys, their read and the write to the terminal.
void browsePass(BrowsePass& p);
