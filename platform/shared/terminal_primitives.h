// The system calls the terminal driver's rules are made of, one set per platform: the
// terminal (a POSIX terminal, a Windows console) taken and given back, its keys dropped,
// and standard output written one call at a time. The rules themselves (terminal_rules.cpp)
// are written once, over them: hand-back once, unread keys dropped at the end, lost output
// noted, the last write bounded. For the platforms' workings only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "whole_transfer.h"

struct TerminalPrimitives {
    // Takes the terminal for the run: finds what standard input and output are, fills the
    // presenter's target, and sets the terminal's settings for the run, saved as found.
    void (*take)(bool readsKeys);
    // After a stop, once continued: the settings taken again, as the shell may have
    // changed them meanwhile.
    void (*takeAgain)();
    // Puts the settings back as they were found; keys typed ahead stay.
    void (*giveBack)();
    // The run reads keys from the terminal in the settings taken for it: those left unread
    // at its end were meant for it.
    bool (*readsKeysRaw)();
    void (*dropUnreadKeys)();
    // The terminal's size into the presenter's target.
    void (*readSize)();
    // One write of standard output's bytes, as the system answers it.
    Moved (*write)(const char* bytes, size_t size);
    // A noted signal asks that output be cut short rather than waited for.
    bool (*cutShort)();
    // Standard output's writes made to return at once where there is no room, and put
    // back; false where that cannot be, and the last write goes as any other.
    bool (*startWritesWithoutWaiting)();
    void (*endWritesWithoutWaiting)();
    // Waits up to ms for standard output to take bytes again; false when it took none.
    bool (*waitForRoom)(int ms);
    // Before the last screen: the console's own colours again for the shell.
    void (*beforeLastScreen)();
    // Bytes behind the hand-back.
    std::string_view (*afterLastScreen)();
    // Stops the process as Ctrl-Z would, until continued; null where the system stops no
    // console program.
    void (*stopProcess)();
    // Ends the process the way the signal would; never returns (a pointer cannot say so).
    void (*die)(int sig);
    // The system's words for an error number.
    std::string (*errorText)(int error);
    // The errors a write answers with: interrupted by a signal before it moved anything,
    // no room where writes return at once, and the one noted for a write that stored
    // nothing. 0 where the system has no such error.
    uint16_t interruptedError;
    uint16_t noRoomError;
    uint16_t storedNothingError;
    // Output that is no terminal gets CR LF line ends.
    bool crLfToFiles;
};

// This platform's calls, each platform's own.
namespace terminalCall {
void take(bool readsKeys);
void takeAgain();
void giveBack();
bool readsKeysRaw();
void dropUnreadKeys();
void readSize();
Moved write(const char* bytes, size_t size);
bool cutShort();
bool startWritesWithoutWaiting();
void endWritesWithoutWaiting();
bool waitForRoom(int ms);
void beforeLastScreen();
std::string_view afterLastScreen();
[[noreturn]] void die(int sig);
std::string errorText(int error);
extern void (*const stopProcess)();
extern const uint16_t interruptedError;
extern const uint16_t noRoomError;
extern const uint16_t storedNothingError;
extern const bool crLfToFiles;
} // namespace terminalCall

// The calls the rules make: this platform's.
extern TerminalPrimitives terminalPrimitives;
