// The creator's whole work on the data file (creator::rewriteSlotOne), once for each of its
// data file calls, with a neighbour acting for real on the game's folder just before that
// call: the game writing, cutting, appending to or saving over the file, another user
// swapping the link it is reached by, another program locking slot 1, the call failing, a
// signal during it, SIGKILL. The calls are counted, not listed: a run is made for each index
// until the neighbour's call lies beyond the run's last, so a call added to the sequence is
// covered as it comes. After every run the same rules, whatever the neighbour did:
// - the file the creator opened: its length as the neighbour left it, no byte outside slot 1
//   changed, and slot 1 the record the neighbour left there or the new raider, whole;
// - every other entry of the folder as the neighbour left it, and no entry made;
// - status 0 only where the file the name now leads to holds the new raider in slot 1
//   (unless the neighbour acted after the creator had read its record back);
// - every wait within its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "case_name.h"
#include "neighbour_case.h"
#include "neighbour_system.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t slotStart = 70;
constexpr size_t slotEnd = 140;
// The creator's wait for slot 1.
constexpr int slotWaitMs = 5000;
constexpr int slotInUseStatus = 200;
constexpr int changedMeanwhileStatus = 201;
// Far beyond any run: a loop that gets here is not ending.
constexpr int callLimit = 400;

struct Row {
    const char* what;
    Neighbour neighbour;
    // What the neighbour does is the creator's to see up to its read-back of the record it
    // wrote; after that no program can see it, and a run that ends 0 all the same need not
    // leave the new raider where the name leads. Otherwise every run must keep that rule.
    bool unseenAfterReadBack;
    bool (*available)();
    const char* unavailable;
    bool nameIsLink = false; // VORNAKIL.DAT is a link to game.dat from the start
};

bool always() {
    return true;
}

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.what;
}

const Row rows[] = {
    {"the game writes slot 1", Neighbour::gameWritesSlotOne, true, always, ""},
    {"the game cuts the file to 0 bytes", Neighbour::truncatesTo0, true, always, ""},
    {"the game cuts the file to 70 bytes", Neighbour::truncatesTo70, true, always, ""},
    {"the game cuts the file to 100 bytes", Neighbour::truncatesTo100, true, always, ""},
    {"the game appends a record", Neighbour::appends, false, always, ""},
    {"the game saves a new file by rename", Neighbour::savesByRename, true, always, ""},
    {"another user swaps the link", Neighbour::swapsLink, true, linksCanBeSwapped,
     "symbolic links need privileges here", true},
    {"another program locks slot 1", Neighbour::locksSlotOne, false, always, ""},
    {"the call fails with EIO", Neighbour::failsEio, false, always, ""},
    {"the call fails with ENOSPC", Neighbour::failsEnospc, false, always, ""},
    {"the call fails with EDQUOT", Neighbour::failsEdquot, false, always, ""},
    {"the call fails with EFBIG", Neighbour::failsEfbig, false, always, ""},
    {"the game writes slot 1 during a call that fails with EIO", Neighbour::gameWritesDuringFailure,
     true, always, ""},
    {"a signal interrupts the call", Neighbour::interrupts, false, always, ""},
    {"the disk fails from the call on", Neighbour::diskFailsFromHere, false, always, ""},
    {"SIGKILL", Neighbour::kills, false, killCanBeTried, "no SIGKILL here"},
    {"another program's lock refuses the read or write", Neighbour::refusesAsHeld, false, always,
     ""},
};

// A folder's entries: a file's bytes, or where a link leads.
struct Entry {
    bool link = false;
    std::string bytes;
    bool operator==(const Entry&) const = default;
};
using Folder = std::map<std::string, Entry>;

std::string bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

Folder readFolder(const fs::path& dir) {
    Folder folder;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_symlink())
            folder[name] = {true, fs::read_symlink(e.path()).string()};
        else
            folder[name] = {false, bytesOf(e.path())};
    }
    return folder;
}

void makeFolder(const fs::path& dir, const Folder& folder) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    for (const auto& [name, entry] : folder) {
        if (entry.link)
            fs::create_symlink(entry.bytes, dir / name);
        else
            writeBytes(dir / name, entry.bytes);
    }
}

Folder initialFolder(const Row& row) {
    if (!row.nameIsLink)
        return {{dataFileEntry, {false, initialFileBytes()}}};
    return {{dataFileEntry, {true, linkTargetName}},
            {linkTargetName, {false, initialFileBytes()}},
            {otherFileName, {false, otherFileBytes()}}};
}

// The folder as the neighbour leaves it, and which of its files the creator had open.
struct Expected {
    Folder folder;
    std::string openedName; // empty once that file has no name left in the folder
    std::string opened;     // its bytes as the neighbour left them
};

Expected expectedAfter(const Row& row, bool acted) {
    Expected e{initialFolder(row), row.nameIsLink ? linkTargetName : dataFileEntry, ""};
    std::string& data = e.folder[e.openedName].bytes;
    if (acted) {
        switch (row.neighbour) {
        case Neighbour::gameWritesSlotOne:
        case Neighbour::gameWritesDuringFailure:
            data.replace(slotStart, slotEnd - slotStart, gameRecordBytes());
            break;
        case Neighbour::truncatesTo0:
            data.resize(0);
            break;
        case Neighbour::truncatesTo70:
            data.resize(70);
            break;
        case Neighbour::truncatesTo100:
            data.resize(100);
            break;
        case Neighbour::appends:
            data += appendedRecordBytes();
            break;
        case Neighbour::savesByRename:
            e.folder[dataFileEntry] = {false, savedFileBytes()};
            e.openedName.clear();
            e.opened = initialFileBytes();
            return e;
        case Neighbour::swapsLink:
            e.folder[dataFileEntry] = {true, otherFileName};
            break;
        default:
            break;
        }
    }
    e.opened = e.folder[e.openedName].bytes;
    return e;
}

bool isCut(Neighbour n) {
    return n == Neighbour::truncatesTo0 || n == Neighbour::truncatesTo70 ||
           n == Neighbour::truncatesTo100;
}

// What the child noted.
struct Notes {
    std::vector<std::string> calls;
    bool acted = false;
    std::optional<std::string> wrote; // the new raider's 70 bytes
    int pausedMs = 0;
    std::optional<std::string> opened;
};

std::string bytesFromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

Notes readNotes(const fs::path& folder) {
    Notes n;
    std::istringstream in(bytesOf(folder / notesFileName));
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "call")
            n.calls.push_back(rest);
        else if (word == "acted")
            n.acted = rest == "1";
        else if (word == "wrote")
            n.wrote = bytesFromHex(rest);
        else if (word == "paused")
            n.pausedMs += std::stoi(rest);
    }
    if (fs::exists(folder / openedFileName))
        n.opened = bytesOf(folder / openedFileName);
    return n;
}

struct Outcome {
    ChildEnd end;
    Notes notes;
    Folder folder;
    std::string output; // what the child wrote on its standard output and error
};

std::string slotPart(const std::string& bytes) {
    return bytes.size() > slotStart ? bytes.substr(slotStart, slotEnd - slotStart) : "";
}

std::string outsideSlot(const std::string& bytes) {
    return bytes.substr(0, std::min(bytes.size(), slotStart)) +
           (bytes.size() > slotEnd ? bytes.substr(slotEnd) : "");
}

// Bytes as they can be read in a failure message: a record's name shows.
std::string shown(const std::string& bytes) {
    std::string text = "\"";
    for (const char c : bytes)
        text += c >= ' ' && c <= '~' ? c : '.';
    return text + "\"";
}

// The file the name leads to now, a link followed.
std::optional<std::string> namedFile(const Folder& folder) {
    auto at = folder.find(dataFileEntry);
    if (at != folder.end() && at->second.link)
        at = folder.find(at->second.bytes);
    if (at == folder.end() || at->second.link)
        return std::nullopt;
    return at->second.bytes;
}

void checkOpenedFile(const std::string& what, const std::string& now, const std::string& left,
                     const std::optional<std::string>& wrote, std::vector<std::string>& problems) {
    if (now.size() != left.size()) {
        problems.push_back(what + " is " + std::to_string(now.size()) + " bytes long, not " +
                           std::to_string(left.size()));
        return;
    }
    if (outsideSlot(now) != outsideSlot(left))
        problems.push_back(what + ": bytes outside slot 1 changed");
    const std::string slot = slotPart(now);
    const bool old = slot == slotPart(left);
    const bool fresh = wrote && slot == wrote->substr(0, slot.size());
    if (!old && !fresh)
        problems.push_back(what + ": slot 1 is neither the record left there nor the new one " +
                           "whole: " + shown(slot) + " (left there: " + shown(slotPart(left)) +
                           ", new: " + (wrote ? shown(*wrote) : "none written") + ")");
}

// A game folder and a folder for the child's notes, made anew for each run.
class NeighbourRun : public testing::Test {
  protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        for (int i = 0; root.empty(); ++i) {
            const fs::path tried =
                fs::temp_directory_path() /
                ("vornakil-loop-" + std::to_string(stamp) + "-" + std::to_string(i));
            if (fs::create_directory(tried))
                root = tried;
        }
        fs::create_directories(root / "side");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    Outcome runOnce(const Row& row, int call) {
        const fs::path game = root / "game", side = root / "side";
        makeFolder(game, initialFolder(row));
        std::error_code ignored;
        fs::remove(side / notesFileName, ignored);
        fs::remove(side / openedFileName, ignored);
        Outcome r;
        r.end = runInChild({row.neighbour, call, side.string()}, game.string(),
                           (side / outputFileName).string());
        r.notes = readNotes(side);
        r.folder = readFolder(game);
        r.output = bytesOf(side / outputFileName);
        return r;
    }

    fs::path root;
};

class NeighbourLoop : public NeighbourRun, public testing::WithParamInterface<Row> {};

// A cut just before the write, the length having been the call before it: what no program
// can see, as the write call itself. The write makes the file 140 bytes long.
bool cutInsideTheWrite(const Row& row, int call, const Notes& n) {
    const auto seesCut = [](const std::string& name) {
        return name == "size" || name == "readHere" || name == "readAt";
    };
    return isCut(row.neighbour) && n.acted && call >= 2 && n.calls[call - 1] == "writeHere" &&
           seesCut(n.calls[call - 2]);
}

// The neighbour acted after the creator read back the record it wrote.
bool afterReadBack(int call, const Notes& n) {
    const auto before = n.calls.begin() + std::min<ptrdiff_t>(call - 1, std::ssize(n.calls));
    const auto write = std::find(n.calls.begin(), before, "writeHere");
    return std::find(write, before, "readAt") != before;
}

std::vector<std::string> problemsOf(const Row& row, int call, const Outcome& r) {
    std::vector<std::string> problems;
    // A sanitizer's report ends the child with a status the creator has too (1).
    if (r.output.find("Sanitizer") != std::string::npos ||
        r.output.find(": runtime error:") != std::string::npos)
        problems.push_back("a sanitizer reported (the output below)");
    const Notes& n = r.notes;
    if (!r.end.started)
        return {"the run could not be started"};
    if (row.neighbour == Neighbour::kills) {
        if (!r.end.killed)
            problems.push_back("not killed");
    } else if (!r.end.exited) {
        problems.push_back("the run did not end by itself: " + std::to_string(r.end.status));
    }
    const Expected e = expectedAfter(row, n.acted);

    // Every entry but the file opened as the neighbour left it, and no entry made.
    for (const auto& [name, entry] : r.folder)
        if (!e.folder.contains(name))
            problems.push_back("an entry " + name + " was made");
    for (const auto& [name, entry] : e.folder) {
        const auto now = r.folder.find(name);
        if (now == r.folder.end())
            problems.push_back(name + " is gone");
        else if (name != e.openedName && !(now->second == entry))
            problems.push_back(name + " changed: " + shown(slotPart(now->second.bytes)) +
                               " in slot 1");
    }

    // The file opened: where it still has its name, as the folder holds it; otherwise as
    // the child read it at the end through the open it made at the start.
    std::optional<std::string> opened = n.opened;
    if (!e.openedName.empty() && r.folder.contains(e.openedName))
        opened = r.folder.at(e.openedName).bytes;
    if (!opened) {
        problems.push_back("the file opened cannot be read");
    } else if (cutInsideTheWrite(row, call, n)) {
        const std::string grown =
            (e.opened + std::string(slotStart, '\0')).substr(0, slotStart) + n.wrote.value_or("");
        if (*opened != grown)
            problems.push_back("cut inside the write: not the record written after the cut");
    } else {
        checkOpenedFile("the file opened", *opened, e.opened, n.wrote, problems);
    }

    // Status 0: the raider whole where the name leads.
    const bool unseen = row.unseenAfterReadBack && n.acted && afterReadBack(call, n);
    if (!r.end.killed && r.end.status == 0 && !unseen) {
        const std::optional<std::string> named = namedFile(r.folder);
        if (!named || !n.wrote || slotPart(*named) != *n.wrote)
            problems.push_back("status 0, but the file the name leads to holds " +
                               (named ? shown(slotPart(*named)) : "nothing") + " in slot 1");
    }

    // The waits.
    if (n.pausedMs > slotWaitMs)
        problems.push_back("waited " + std::to_string(n.pausedMs) + " ms");
    const bool lockedBeforeCreator = row.neighbour == Neighbour::locksSlotOne && n.acted &&
                                     std::find(n.calls.begin(), n.calls.begin() + (call - 1),
                                               "lockRange") == n.calls.begin() + (call - 1);
    // A read or write refused because another program holds the range: the status says
    // whether the write had begun (a refused call stores nothing).
    if (row.neighbour == Neighbour::refusesAsHeld && n.acted) {
        const auto refused = n.calls.begin() + (call - 1);
        const bool writeBegun = std::find(n.calls.begin(), refused, "writeHere") != refused;
        const int expected = writeBegun ? changedMeanwhileStatus : slotInUseStatus;
        if (r.end.status != expected)
            problems.push_back(n.calls[call - 1] +
                               " refused as another program's lock refuses it: " + "status " +
                               std::to_string(r.end.status) + ", not " + std::to_string(expected));
    }
    if (lockedBeforeCreator && (r.end.status != slotInUseStatus || n.pausedMs != slotWaitMs))
        problems.push_back("slot 1 held by another program: status " +
                           std::to_string(r.end.status) + " after a wait of " +
                           std::to_string(n.pausedMs) + " ms, not 200 after 5000 ms");
    return problems;
}

std::string described(const Row& row, int call, const Outcome& r,
                      const std::vector<std::string>& problems) {
    std::string text = std::string(row.what) + " just before call " + std::to_string(call);
    if (call >= 1 && call <= std::ssize(r.notes.calls))
        text += " (" + r.notes.calls[call - 1] + ")";
    text += r.end.killed ? ", killed" : ", status " + std::to_string(r.end.status);
    text += r.notes.acted ? ", the neighbour acted" : ", the neighbour could not act";
    for (const std::string& p : problems)
        text += "\n  " + p;
    return text;
}

TEST_P(NeighbourLoop, EveryCallIndexKeepsTheRules) {
    const Row& row = GetParam();
    if (!row.available())
        GTEST_SKIP() << row.unavailable;
    int runs = 0, acted = 0, insideTheWrite = 0, interruptedTransfers = 0;
    int call = 1;
    for (; call <= callLimit; ++call) {
        const Outcome r = runOnce(row, call);
        // The neighbour's call lies beyond the run's last: every index has been tried.
        if (std::ssize(r.notes.calls) < call && !r.end.killed)
            break;
        ++runs;
        acted += r.notes.acted ? 1 : 0;
        insideTheWrite += cutInsideTheWrite(row, call, r.notes) ? 1 : 0;
        const std::string& name = r.notes.calls[call - 1];
        interruptedTransfers +=
            row.neighbour == Neighbour::interrupts &&
                    (name == "readHere" || name == "writeHere" || name == "readAt")
                ? 1
                : 0;
        const std::vector<std::string> problems = problemsOf(row, call, r);
        EXPECT_TRUE(problems.empty())
            << described(row, call, r, problems) << "\n  output: " << r.output;
    }
    EXPECT_LT(call, callLimit) << "the runs never ended";
    EXPECT_GE(runs, 10) << "fewer calls than the creator's sequence has";
    std::printf("neighbour loop: %s: %d runs (calls 1 to %d), the neighbour acted in %d", row.what,
                runs, runs, acted);
    if (insideTheWrite > 0)
        std::printf(", %d of them a cut inside the write", insideTheWrite);
    if (row.neighbour == Neighbour::interrupts)
        std::printf(", %d of them a transfer cut short", interruptedTransfers);
    std::printf("\n");
}

INSTANTIATE_TEST_SUITE_P(Neighbours, NeighbourLoop, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<Row>& p) {
                             return caseName(p.param.what);
                         });

// The run the others are told from: nobody acts, and the raider is written whole.
TEST_F(NeighbourRun, UndisturbedRunWritesTheRaiderWhole) {
    const Row undisturbed{"nobody", Neighbour::none, false, always, ""};
    const Outcome r = runOnce(undisturbed, 0);
    EXPECT_EQ(r.end.status, 0) << r.output;
    ASSERT_TRUE(r.notes.wrote);
    EXPECT_EQ(r.notes.wrote->substr(0, 17), std::string("\x10Kaldo The Hunter", 17));
    std::string expected = initialFileBytes();
    expected.replace(slotStart, slotEnd - slotStart, *r.notes.wrote);
    EXPECT_EQ(r.folder, (Folder{{dataFileEntry, {false, expected}}}));
    EXPECT_GE(r.notes.calls.size(), 10u);
    std::string calls;
    for (const std::string& name : r.notes.calls)
        calls += " " + name;
    std::printf("neighbour loop: the undisturbed run makes %zu calls:%s\n", r.notes.calls.size(),
                calls.c_str());
}

// Where this program was started again to make one run (Windows: no fork).
TEST(NeighbourLoopChild, RunsTheCaseItWasStartedFor) {
    const std::string text = caseGivenToChild();
    if (text.empty())
        GTEST_SKIP() << "started as the test program, not for one run";
    runCase(caseFromText(text));
}

} // namespace
