// One run of the neighbour loop: the creator's whole work on the data file, in a process of
// its own, with a neighbour acting on the file for real just before one of the data file's
// calls (the entries of filePrimitives, counted from 1 in the order the run makes them). The
// loop decides the cases and checks what each run leaves; the child makes the run and leaves
// notes of what happened in a folder beside the game's.
#pragma once

#include <string>

enum class Neighbour {
    none,
    gameWritesSlotOne, // the game's own record into bytes 70-139
    truncatesTo0,
    truncatesTo70,
    truncatesTo100,
    appends,       // the game adds a record at the end
    savesByRename, // the game writes a new file and renames it over the name
    swapsLink,     // the name, a link, replaced by another user's link to another file
    locksSlotOne,  // another program's write lock on bytes 70-139, through an open of its own
    failsEio,      // the call fails with this error instead of being made
    failsEnospc,
    failsEdquot,
    failsEfbig,
    gameWritesDuringFailure, // the game writes slot 1 while the call runs, which fails with EIO
    interrupts,              // a signal arrives during the call
    diskFailsFromHere,       // this call and every one after it fail with EIO
    kills,                   // SIGKILL just before the call
    // A read or write refused as the system refuses a range another program locks (an SMB
    // share's server does); any other call is made as it stands.
    refusesAsHeld,
};

struct RunCase {
    Neighbour neighbour = Neighbour::none;
    int call = 0; // the neighbour acts just before this call; 0: never
    std::string notesFolder;
};

std::string caseText(const RunCase& c);
RunCase caseFromText(const std::string& text);

// The game's folder holds the data file under this name; where the name is a link, it leads
// to linkTargetName at first and otherFileName is there beside it.
inline constexpr const char* dataFileEntry = "VORNAKIL.DAT";
inline constexpr const char* linkTargetName = "game.dat";
inline constexpr const char* otherFileName = "other.dat";

// The files and records the loop and the neighbour work with: four raiders and a tail, so
// that a byte outside slot 1 and a record in the wrong place both show.
std::string initialFileBytes();
std::string otherFileBytes();
std::string gameRecordBytes();
std::string appendedRecordBytes();
std::string savedFileBytes();

// The notes the child leaves in notesFolder: one line per call made ("call seekTo"), whether
// the neighbour managed to act ("acted 1"), the record the first whole write was asked to
// store ("wrote" and 140 hex digits), each pause of a wait ("paused 5"); and, where the run
// ends by returning, what the file opened at the start holds at the end.
inline constexpr const char* notesFileName = "notes";
inline constexpr const char* openedFileName = "opened";
inline constexpr const char* outputFileName = "output";

// The child's whole run, in the game's folder: ends the process with the creator's status.
[[noreturn]] void runCase(const RunCase& c);
