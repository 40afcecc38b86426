#include "console.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "keys.h"
#include "speaker.h"
#include "tty.h"

namespace {

Screen screen;
bool readsKeys = true;
bool breakPending = false; // Ctrl-C seen, acted on at the next write or key read
bool brokenOff = false;    // the run ends by Ctrl-C: no key is asked for after it
bool inputEnded = false;
KeyDecoder decoder;
std::string keyQueue; // decoded keys not yet handed out
size_t keyQueueHead = 0;
std::chrono::steady_clock::time_point lastInput = std::chrono::steady_clock::now();

[[noreturn]] void endOnBreak() {
    breakPending = false;
    brokenOff = true;
    writeText(screen, "^C");
    writeLine(screen);
    exitProgram(255);
}

// Acts on the signals noted since the last look.
void handleSignals() {
    while (int sig = ttyTakeSignal()) {
        switch (sig) {
        case SIGINT:
            breakPending = true;
            break;
#ifdef SIGTSTP // Windows has neither stops nor resize signals
        case SIGTSTP:
            speakerClose();
            ttySuspend(screen);
            break;
        case SIGCONT:
        case SIGWINCH:
            ttyRepaintAll();
            break;
#endif
        default:
            speakerClose();
            ttyDieBySignal(screen, sig);
        }
    }
}

// The terminal has gone away: the run ends as the SIGHUP that comes with that would end it,
// whether or not the signal has come yet.
[[noreturn]] void endOnHangUp() {
    speakerClose();
    ttyDieBySignal(screen, ttyHangUpSignal);
}

// Runs after every console write: Ctrl-C ends the run here.
void afterWrite() {
    if (ttySignalNoted())
        handleSignals();
    if (breakPending)
        endOnBreak();
}

bool queuedKey() {
    return keyQueueHead < keyQueue.size();
}

// Reads what the keyboard has sent into the decoder; waits when nothing is there.
void fillKeyQueue() {
    keyQueue.clear();
    keyQueueHead = 0;
    while (!queuedKey() && !inputEnded) {
        int timeout = keysPending(decoder) ? escapeWaitMs : -1;
        // A user holding a key must not fall behind: show the screen only when nothing is waiting.
        if (ttyWaitInput(0) != InputWait::ready) {
            ttyPresentForKeys(screen);
            handleSignals();
            if (breakPending)
                return;
            // The page cannot be shown: waiting for a key would leave the user blind.
            if (ttyOutputError() != 0) {
                if (ttyHungUp())
                    endOnHangUp();
                exitProgram(0);
            }
            InputWait w = ttyWaitInput(timeout);
            if (w == InputWait::signal) {
                handleSignals();
                if (breakPending)
                    return;
                continue;
            }
            if (w == InputWait::timeout) {
                decodeKeys(decoder, {}, escapeWaitMs, keyQueue);
                continue;
            }
        }
        // As much as a terminal holds typed ahead, taken in one read.
        char bytes[4096];
        long n = ttyReadInput(bytes, sizeof bytes);
        auto now = std::chrono::steady_clock::now();
        int elapsed = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - lastInput).count());
        if (n == 0) {
            inputEnded = true;
            decodeKeys(decoder, {}, escapeWaitMs, keyQueue);
            break;
        }
        if (n == readHungUp)
            endOnHangUp();
        if (n < 0)
            continue;
        lastInput = now;
        if (ttyReadsPcKeys())
            keyQueue.append(bytes, static_cast<size_t>(n));
        else
            decodeKeys(decoder, std::string_view(bytes, static_cast<size_t>(n)), elapsed, keyQueue);
    }
}

} // namespace

void consoleReadsNoKeys() {
    readsKeys = false;
}

void consoleSetup() {
    ttyStart(readsKeys);
    std::atexit(consoleShutdown);
    setupScreen(screen);
}

void clearScreen() {
    clearScreen(screen);
    afterWrite();
}

void clearToEol() {
    clearToEol(screen);
    afterWrite();
}

void moveCursor(int column, int row) {
    moveCursor(screen, column, row);
}
void setTextColour(int c) {
    setTextColour(screen, c);
}
void setBackground(int b) {
    setBackground(screen, b);
}

void writeText(std::string_view text, int width) {
    writeText(screen, text, width);
    afterWrite();
}

void writeText(char ch, int width) {
    writeText(screen, ch, width);
    afterWrite();
}

void writeText(int32_t n, int width) {
    writeText(screen, n, width);
    afterWrite();
}

void writeLine() {
    writeLine(screen);
    afterWrite();
}

int readKey() {
    afterWrite();
    if (!queuedKey())
        fillKeyQueue();
    if (breakPending)
        endOnBreak();
    if (!queuedKey())
        return keyEndOfInput;
    return static_cast<unsigned char>(keyQueue[keyQueueHead++]);
}

std::string_view keysWaiting() {
    afterWrite();
    if (!queuedKey())
        fillKeyQueue();
    if (breakPending)
        endOnBreak();
    return std::string_view(keyQueue).substr(keyQueueHead);
}

void takeKeys(size_t n) {
    keyQueueHead = std::min(keyQueue.size(), keyQueueHead + n);
}

int upCase(int ch) {
    return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
}

void consoleScreenWidth(int columns) {
    ttyScreenWidth(columns);
}

void consolePageFromRow(int row) {
    ttyPageFromRow(row);
}

void updateScreen() {
    ttyPresent(screen);
    afterWrite();
}

void toneOn(int hz) {
    speakerToneOn(hz);
}
void toneOff() {
    speakerToneOff();
}

void pause(int ms) {
    ttyPresent(screen);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    speakerPause(ms);
    // A signal cuts the speaker's wait short; one that does not end the run (a resize, say)
    // must not shorten the pause.
    while (ttySignalNoted()) {
        afterWrite();
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        speakerPause(static_cast<int>(left.count()));
    }
    afterWrite();
}

void exitProgram(int status) {
    afterWrite();
    consoleShutdown();
    const int finalStatus = statusAfterOutput(status);
    if (!brokenOff)
        ttyKeepWindowOpen();
    std::exit(finalStatus);
}

int statusAfterOutput(int status) {
    const int error = ttyOutputError();
    if (error == 0)
        return status;
    ttyReportLostOutput(error);
    return status != 0 ? status : error & 0xFF;
}

void consoleShutdown() {
    ttyStop(screen);
    speakerClose();
}

const Screen& consoleScreen() {
    return screen;
}
