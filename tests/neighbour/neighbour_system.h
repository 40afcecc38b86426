// What the neighbour loop needs of the system that differs between Linux and Windows: how a
// run gets a process of its own, another program's lock, a link swapped, SIGKILL, and the
// system's numbers for the errors the calls are made to fail with.
#pragma once

#include <cstdint>
#include <string>

#include "neighbour_case.h"

struct ChildEnd {
    bool started = false;
    bool exited = false; // by an exit of its own, not a signal or a crash
    bool killed = false; // by SIGKILL
    int status = -1;     // the exit status, or 128 + the signal
};

// Makes the run in a child process whose current folder is `folder`, its standard output and
// error going to `output`. On Linux a fork of this process; on Windows this program started
// again, told the case by the environment (caseGivenToChild).
ChildEnd runInChild(const RunCase& c, const std::string& folder, const std::string& output);
// The case this program was started to run; empty when it was not started as a child.
std::string caseGivenToChild();

// Another program's write lock on bytes 70-139 of the file by that name, through an open of
// its own, held until released. False when it cannot be had (another holds the range).
bool takeLockElsewhere(const char* name);
void releaseLockElsewhere();

// Renames `from` over `to` in one step, as a game saving a new file does. (MinGW's
// std::filesystem::rename may copy instead, into the very file open.) False when refused.
bool renameOver(const char* from, const char* to);

// Whether a link can be swapped here (symbolic links need privileges on Windows).
bool linksCanBeSwapped();
// Replaces the link `link` with one to `target` in a single step (a rename over it), owned by
// another user where the runner may give it away. False when that fails.
bool swapLink(const char* link, const char* target);

// Whether a run can be killed at any moment (SIGKILL).
bool killCanBeTried();
[[noreturn]] void killThisProcess();

// heldElsewhere: the error a read or write meets where another program locks the range.
enum class Failure { io, noSpace, quota, tooLarge, heldElsewhere };
// The system's error the platform's call would meet.
uint16_t failureCode(Failure f);
