// The child's side of a run: every data file call counted and noted, and the neighbour's act
// made for real just before the call the case names. The creator's own sequence is run as it
// stands (creator::rewriteSlotOne), its calls those of the platform unless the case makes
// one fail.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "creator.h"
#include "file_primitives.h"
#include "neighbour_case.h"
#include "neighbour_system.h"
#include "record.h"
#include "slot_lock_wait.h"

namespace {

namespace fs = std::filesystem;

RunCase run;
FilePrimitives platformCalls{};
int callsMade = 0;
std::FILE* notes = nullptr;
std::ifstream openedAtStart; // the file the name led to before anything happened
bool wroteNoted = false;
bool finished = false;

void note(const std::string& line) {
    std::fputs((line + "\n").c_str(), notes);
}

std::string hexOf(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

bool putBytes(const char* mode, long at, const std::string& bytes) {
    std::FILE* f = std::fopen(dataFileEntry, mode);
    if (f == nullptr)
        return false;
    bool ok = at < 0 || std::fseek(f, at, SEEK_SET) == 0;
    ok = ok && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool cutTo(uintmax_t length) {
    std::error_code error;
    fs::resize_file(dataFileEntry, length, error);
    return !error;
}

// A game that saves by writing the whole file anew and renaming it over the old one.
bool saveByRename() {
    const char* const fresh = "VORNAKIL.NEW";
    std::error_code error;
    {
        std::ofstream out(fresh, std::ios::binary);
        const std::string bytes = savedFileBytes();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return false;
    }
    if (renameOver(fresh, dataFileEntry))
        return true;
    fs::remove(fresh, error);
    return false;
}

bool neighbourActs() {
    switch (run.neighbour) {
    case Neighbour::gameWritesSlotOne:
    case Neighbour::gameWritesDuringFailure:
        return putBytes("r+b", 70, gameRecordBytes());
    case Neighbour::truncatesTo0:
        return cutTo(0);
    case Neighbour::truncatesTo70:
        return cutTo(70);
    case Neighbour::truncatesTo100:
        return cutTo(100);
    case Neighbour::appends:
        return putBytes("ab", -1, appendedRecordBytes());
    case Neighbour::savesByRename:
        return saveByRename();
    case Neighbour::swapsLink:
        return swapLink(dataFileEntry, otherFileName);
    case Neighbour::locksSlotOne:
        return takeLockElsewhere(dataFileEntry);
    default:
        return true;
    }
}

uint16_t failureOf(Neighbour n) {
    switch (n) {
    case Neighbour::failsEio:
    case Neighbour::gameWritesDuringFailure:
    case Neighbour::diskFailsFromHere:
        return failureCode(Failure::io);
    case Neighbour::failsEnospc:
        return failureCode(Failure::noSpace);
    case Neighbour::failsEdquot:
        return failureCode(Failure::quota);
    case Neighbour::failsEfbig:
        return failureCode(Failure::tooLarge);
    default:
        return 0;
    }
}

// What becomes of the call about to be made.
struct Answer {
    uint16_t error = 0;       // fail with this instead of making the call
    bool interrupted = false; // a signal arrives while it runs
    bool held = false;        // refused: another program locks the range
};

bool movesBytes(const std::string& name) {
    return name == "readHere" || name == "writeHere" || name == "readAt";
}

Answer beforeCall(const char* name) {
    ++callsMade;
    note(std::string("call ") + name);
    if (run.neighbour == Neighbour::diskFailsFromHere && run.call > 0 && callsMade >= run.call) {
        if (callsMade == run.call)
            note("acted 1");
        return {failureOf(run.neighbour), false};
    }
    if (callsMade != run.call)
        return {};
    if (run.neighbour == Neighbour::kills)
        killThisProcess();
    if (const uint16_t error = failureOf(run.neighbour)) {
        const bool gameWrote =
            run.neighbour != Neighbour::gameWritesDuringFailure || neighbourActs();
        note(gameWrote ? "acted 1" : "acted 0");
        return {error, false};
    }
    if (run.neighbour == Neighbour::interrupts) {
        note("acted 1");
        return {0, true};
    }
    if (run.neighbour == Neighbour::refusesAsHeld) {
        const bool refused = movesBytes(name);
        note(refused ? "acted 1" : "acted 0");
        return {0, false, refused};
    }
    note(neighbourActs() ? "acted 1" : "acted 0");
    return {};
}

// A signal during a transfer ends it with what had moved by then (the platform's calls make
// again only a call that moved nothing): half of it here. Any other call the platform makes
// again, so there an interruption changes nothing the rules can see.
size_t sizeWhenInterrupted(const Answer& a, size_t size) {
    return a.interrupted && size > 1 ? size / 2 : size;
}

uint16_t seekTo(int handle, int64_t offset) {
    const Answer a = beforeCall("seekTo");
    return a.error != 0 ? a.error : platformCalls.seekTo(handle, offset);
}

uint16_t position(int handle, int64_t& offset) {
    const Answer a = beforeCall("position");
    offset = 0;
    return a.error != 0 ? a.error : platformCalls.position(handle, offset);
}

uint16_t size(int handle, int64_t& bytes) {
    const Answer a = beforeCall("size");
    bytes = 0;
    return a.error != 0 ? a.error : platformCalls.size(handle, bytes);
}

// The platform's own answer to the system's refusal, as its call would give it.
Moved refusedAsHeld() {
    return systemCall::failedTransfer(failureCode(Failure::heldElsewhere));
}

Moved readHere(int handle, uint8_t* bytes, size_t count) {
    const Answer a = beforeCall("readHere");
    if (a.held)
        return refusedAsHeld();
    if (a.error != 0)
        return {0, a.error, false};
    return platformCalls.readHere(handle, bytes, sizeWhenInterrupted(a, count));
}

Moved writeHere(int handle, const uint8_t* bytes, size_t count) {
    const Answer a = beforeCall("writeHere");
    // The first whole record the run writes is its new raider; any later one is the put-back.
    if (!wroteNoted && count == recordSize) {
        wroteNoted = true;
        note("wrote " + hexOf(bytes, count));
    }
    if (a.held)
        return refusedAsHeld();
    if (a.error != 0)
        return {0, a.error, false};
    return platformCalls.writeHere(handle, bytes, sizeWhenInterrupted(a, count));
}

Moved readAt(int handle, uint8_t* bytes, size_t count, int64_t offset) {
    const Answer a = beforeCall("readAt");
    if (a.held)
        return refusedAsHeld();
    if (a.error != 0)
        return {0, a.error, false};
    return platformCalls.readAt(handle, bytes, sizeWhenInterrupted(a, count), offset);
}

uint16_t sync(int handle) {
    const Answer a = beforeCall("sync");
    return a.error != 0 ? a.error : platformCalls.sync(handle);
}

uint16_t reserve(int handle, int64_t start, int64_t length) {
    const Answer a = beforeCall("reserve");
    return a.error != 0 ? a.error : platformCalls.reserve(handle, start, length);
}

// A lock call that fails for any reason but another holder is a file system without locks,
// as the platform's own call answers.
RangeLock lockRange(int handle, int64_t start, int64_t length, bool exclusive) {
    const Answer a = beforeCall("lockRange");
    return a.error != 0 ? RangeLock::unsupported
                        : platformCalls.lockRange(handle, start, length, exclusive);
}

// An unlock that fails leaves the lock held until the close lets it go.
void unlockRange(int handle, int64_t start, int64_t length) {
    if (beforeCall("unlockRange").error == 0)
        platformCalls.unlockRange(handle, start, length);
}

// A close that reports an error has let the handle go all the same.
uint16_t closeFile(int handle) {
    const Answer a = beforeCall("close");
    const uint16_t error = platformCalls.close(handle);
    return a.error != 0 ? a.error : error;
}

uint16_t identity(int handle, FileIdentity& id) {
    const Answer a = beforeCall("identity");
    id = {};
    return a.error != 0 ? a.error : platformCalls.identity(handle, id);
}

uint16_t nameIdentity(const char* name, FileIdentity& id) {
    const Answer a = beforeCall("nameIdentity");
    id = {};
    return a.error != 0 ? a.error : platformCalls.nameIdentity(name, id);
}

uint16_t dataFileIdentity(FileIdentity& id) {
    const Answer a = beforeCall("dataFileIdentity");
    id = {};
    return a.error != 0 ? a.error : platformCalls.dataFileIdentity(id);
}

uint16_t standardStreamIdentity(int stream, FileIdentity& id) {
    const Answer a = beforeCall("standardStreamIdentity");
    id = {};
    return a.error != 0 ? a.error : platformCalls.standardStreamIdentity(stream, id);
}

void sayOnStandardStream(int stream, const char* text) {
    if (beforeCall("sayOnStandardStream").error == 0)
        platformCalls.sayOnStandardStream(stream, text);
}

// The waits' clock and pauses: a pause moves the clock on by what it was asked for, and takes
// no time. Only pauses move it, so the pauses noted are the whole of a wait.
std::chrono::steady_clock::time_point fakeNow{};

std::chrono::steady_clock::time_point nowStandIn() {
    return fakeNow;
}

void pauseStandIn(int ms) {
    note("paused " + std::to_string(ms));
    fakeNow += std::chrono::milliseconds(ms);
}

// Also at the exit a lost output makes (exitProgram). The run-time error report ends the
// process at once, before any write: the notes are all there, but not the file opened.
void finish() {
    if (finished)
        return;
    finished = true;
    releaseLockElsewhere();
    filePrimitives = platformCalls;
    if (openedAtStart.is_open()) {
        openedAtStart.clear();
        openedAtStart.seekg(0);
        const std::string bytes{std::istreambuf_iterator<char>(openedAtStart),
                                std::istreambuf_iterator<char>()};
        std::ofstream out(fs::path(run.notesFolder) / openedFileName, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::fclose(notes);
}

} // namespace

void runCase(const RunCase& c) {
    run = c;
    notes = std::fopen((fs::path(c.notesFolder) / notesFileName).string().c_str(), "wb");
    if (notes == nullptr)
        std::_Exit(126);
    // Every line reaches the file at once: a SIGKILL must not take the notes with it.
    std::setvbuf(notes, nullptr, _IONBF, 0);
    openedAtStart.open(dataFileEntry, std::ios::binary);
    platformCalls = filePrimitives;
    filePrimitives = {seekTo,
                      position,
                      size,
                      readHere,
                      writeHere,
                      readAt,
                      sync,
                      reserve,
                      lockRange,
                      unlockRange,
                      closeFile,
                      identity,
                      nameIdentity,
                      dataFileIdentity,
                      standardStreamIdentity,
                      sayOnStandardStream};
    slotWaitPause = pauseStandIn;
    slotWaitNow = nowStandIn;
    std::atexit(finish);
    creator::setCredits();
    const int status = creator::rewriteSlotOne();
    finish();
    std::_Exit(status);
}
