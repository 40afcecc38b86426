// I/O faults on the data file, made for real: each program runs under strace, which makes
// one system call on VORNAKIL.DAT fail (scoped with -P, so the loader and the terminal are
// left alone), or under a file size limit that makes the kernel store part of a write.
// Every case ends with the data file compared byte for byte to what it must hold.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "data_file.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "scratch_dir.h"
#include "viewer_rows.h"

namespace {

namespace fs = std::filesystem;

// ---- The data file ----

// A raider's bytes, with stray bytes behind every name so that a record read from the
// wrong place shows.
std::string raider(const std::string& name, int16_t location) {
    return recordBytes({.name = name,
                        .ship = "Ship of " + name,
                        .location = location,
                        .fighters = 100, // below the floor: the creator draws a new number
                        .shields = 7600,
                        .corbomite = 1234,
                        .destination = static_cast<int16_t>(location + 1),
                        .grudge1 = -15,
                        .grudge2 = 3,
                        .grudge3 = 30000,
                        .attitude = 4},
                       Tails::letters);
}

// Slot 0 and four raiders, each named after its slot, then a ten-byte tail.
std::string campaignFile() {
    std::string bytes = raider("Slot Zero Never Shown", 77);
    for (int slot = 1; slot <= 4; ++slot)
        bytes += raider("Raider " + std::to_string(slot), static_cast<int16_t>(slot * 100));
    return bytes + "TAIL-BYTES";
}

// ---- Reading the creator's statistics screen back ----

// The digits of a text, with its sign; commas and spaces skipped.
std::optional<int> numberIn(const std::string& text) {
    static const std::regex number(R"(-?[0-9][0-9,]*)");
    std::smatch m;
    if (!std::regex_search(text, m, number))
        return std::nullopt;
    std::string digits = m.str();
    std::erase(digits, ',');
    return std::stoi(digits);
}

// The value shown after `label` on the row, up to the next item.
std::optional<int> shownNumber(const PtySession& s, int row, const std::string& label) {
    const std::string text = s.rowText(row);
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return std::nullopt;
    return numberIn(text.substr(at + label.size(), 12));
}

std::optional<int16_t> shownGrudge(const PtySession& s, int row) {
    const std::string text = s.rowText(row);
    const size_t at = text.find("Grudge...... : ");
    if (at == std::string::npos)
        return std::nullopt;
    const std::string rest = text.substr(at + 15);
    const std::optional<int> n = numberIn(rest);
    if (!n)
        return std::nullopt;
    if (rest.starts_with("Player# "))
        return static_cast<int16_t>(*n);
    if (rest.starts_with("  Corp# "))
        return static_cast<int16_t>(-*n - 10);
    return std::nullopt;
}

// The record the creator meant to write, put together from its screen and the record it
// read: the names over the old ones (their tails stay), every number as shown. Works with
// the write-error line over row 11 too, since the attitude word ends the row.
std::optional<VornakilRecord> recordOnScreen(const PtySession& s, const VornakilRecord& old) {
    VornakilRecord r = old;
    assignShortString(r.name, "Kaldo The Hunter");
    assignShortString(r.ship, "The Taurean Nite Mare");
    const std::optional<int> fighters = shownNumber(s, 13, "Fighters on Hand.... : ");
    const std::optional<int> shields = shownNumber(s, 14, "Total Shields....... : ");
    const std::optional<int> corbomite = shownNumber(s, 15, "Corbomite Level..... : ");
    const std::optional<int> location = shownNumber(s, 17, "Present Sector Location Is ");
    const std::optional<int> destination = shownNumber(s, 17, "Current Sector Heading Is ");
    const std::optional<int16_t> g1 = shownGrudge(s, 13), g2 = shownGrudge(s, 14),
                                 g3 = shownGrudge(s, 15);
    if (!fighters || !shields || !corbomite || !location || !destination || !g1 || !g2 || !g3)
        return std::nullopt;
    r.fighters = static_cast<int16_t>(*fighters);
    r.shields = static_cast<int16_t>(*shields);
    r.corbomite = static_cast<int16_t>(*corbomite);
    r.location = static_cast<int16_t>(*location);
    r.destination = static_cast<int16_t>(*destination);
    r.grudge1 = *g1;
    r.grudge2 = *g2;
    r.grudge3 = *g3;
    const std::string row11 = s.rowText(11);
    for (int16_t code = 0; code < 8; ++code) {
        const std::string word = " Is " + std::string(creatorAttitudeWords[code]);
        if (row11.ends_with(word)) {
            r.attitude = code;
            return r;
        }
    }
    return std::nullopt;
}

// ---- What a run may leave ----

enum class SlotOne {
    old,     // as it was
    written, // the complete record the screen shows
    either,  // one or the other, never a mix
    any,     // the system reported a partial write: the run must report a failure
};

const char* slotOneName(SlotOne s) {
    switch (s) {
    case SlotOne::old:
        return "the old record";
    case SlotOne::written:
        return "the new record";
    case SlotOne::either:
        return "the old or the new record";
    case SlotOne::any:
        return "anything";
    }
    return "?";
}

// The file has its length, every byte outside slot 1 is as it was, and slot 1 holds what
// `allowed` says; `shown` is the record the screen shows, when there is one.
testing::AssertionResult fileAsAllowed(const std::string& before, const std::string& after,
                                       SlotOne allowed,
                                       const std::optional<VornakilRecord>& shown) {
    if (after.size() != before.size())
        return testing::AssertionFailure()
               << "the file is " << after.size() << " bytes long, was " << before.size();
    for (size_t i = 0; i < before.size(); ++i)
        if ((i < 70 || i >= 140) && after[i] != before[i])
            return testing::AssertionFailure() << "byte " << i << " outside slot 1 changed";
    const std::string slot = after.substr(70, 70);
    const bool isOld = slot == before.substr(70, 70);
    const bool isNew = shown && slot == recordBytes(*shown);
    bool ok = false;
    switch (allowed) {
    case SlotOne::old:
        ok = isOld;
        break;
    case SlotOne::written:
        ok = isNew;
        break;
    case SlotOne::either:
        ok = isOld || isNew;
        break;
    case SlotOne::any:
        ok = true;
        break;
    }
    if (ok)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "slot 1 holds "
                                       << (isOld   ? "the old record"
                                           : isNew ? "the new record"
                                                   : "a mix")
                                       << ", expected " << slotOneName(allowed)
                                       << (shown ? "" : " (the screen shows no record)");
}

// ---- Running under a tracer ----

// Each case has a working directory holding the data file and a home whose sound device
// takes the tones without keeping time, so the error tones do not slow the table down.
class FaultRun : public testing::Test {
  protected:
    void SetUp() override {
        work = scratch.file("work");
        home = scratch.file("home");
        fs::create_directory(work);
        fs::create_directory(home);
        writeSilentSoundConfig(home);
        writeFileBytes(dataPath(), before);
    }

    std::string dataPath() const { return work + "/VORNAKIL.DAT"; }
    std::string tracePath() const { return home + "/trace.txt"; }

    // The program under strace, tracing the calls on the data file and making the one
    // `inject` names fail; or, when a wrapper is given, under that wrapper instead.
    testing::AssertionResult start(PtySession& s, const std::string& program,
                                   const std::string& inject,
                                   const std::vector<std::string>& wrapper = {}) {
        PtyOptions o;
        o.workDir = work;
        // LeakSanitizer cannot run under a tracer.
        o.env = {"HOME=" + home, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR",
                 "ASAN_OPTIONS=detect_leaks=0"};
        std::vector<std::string> command = wrapper;
        if (command.empty()) {
            command = {"/usr/bin/strace",
                       "-f",
                       "-o",
                       tracePath(),
                       "-P",
                       fs::canonical(dataPath()).string(),
                       "-P",
                       "VORNAKIL.DAT"};
            if (!inject.empty())
                command.insert(command.end(), {"-e", "inject=" + inject});
        }
        for (const std::string& word : launchCommand(programPath(program)))
            command.push_back(word);
        o.args.assign(command.begin() + 1, command.end());
        return s.start(command.front(), o);
    }

    // The injection took place: strace marks the failed call, or the one it delayed.
    testing::AssertionResult injected(const std::string& mark = "(INJECTED)") const {
        const std::optional<std::string> trace = readFileBytes(tracePath());
        if (trace && trace->find(mark) != std::string::npos)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no call was made to fail:\n" << trace.value_or("");
    }

    // The trace line of the call made to fail.
    std::string injectedCall() const {
        std::istringstream lines(readFileBytes(tracePath()).value_or(""));
        std::string line;
        while (std::getline(lines, line))
            if (line.find("(INJECTED)") != std::string::npos)
                return line;
        return "";
    }

    std::string after() const { return readFileBytes(dataPath()).value_or("(unreadable)"); }

    ScratchDir scratch;
    std::string work, home;
    const std::string before = campaignFile();
};

// ---- The creator ----

enum class CreatorScreen { statistics, notFound, runtimeError, writeError };

const std::string writeErrorLine = "****  Error writing new VORNAKIL.DAT  ****";

// The screen of the path the run took, checked on its key texts.
void expectCreatorScreen(const PtySession& s, CreatorScreen screen, const std::string& report) {
    const bool errorLine = s.rowText(11).find(writeErrorLine) != std::string::npos;
    switch (screen) {
    case CreatorScreen::statistics:
        EXPECT_NE(s.rowText(9).find("Invincible Vornakil Kaldo The Hunter"), std::string::npos)
            << s.dump();
        EXPECT_FALSE(errorLine) << s.dump();
        break;
    case CreatorScreen::notFound:
        EXPECT_EQ(s.rowText(9), std::string(27, ' ') + "VORNAKIL.DAT  not found!") << s.dump();
        EXPECT_EQ(s.rowText(10), std::string(27, ' ') + "------> Halting! <------");
        break;
    case CreatorScreen::runtimeError:
        EXPECT_TRUE(s.findText(report).has_value()) << "no \"" << report << "\"\n" << s.dump();
        EXPECT_EQ(s.rowText(9), "") << "nothing after the banner but the report";
        break;
    case CreatorScreen::writeError:
        EXPECT_EQ(s.rowText(11).substr(20, 42), writeErrorLine) << s.dump();
        EXPECT_NE(s.rowText(9).find("Kaldo The Hunter"), std::string::npos);
        break;
    }
}

struct CreatorFault {
    const char* what;
    std::string inject;           // strace's -e inject=..., or empty
    std::vector<std::string> run; // the wrapper when there is no injection
    int status;
    CreatorScreen screen;
    std::string report; // the run-time error report, for that screen
    SlotOne slotOne;
};

void PrintTo(const CreatorFault& f, std::ostream* os) {
    *os << f.what;
}

class CreatorFaultRun : public FaultRun, public testing::WithParamInterface<CreatorFault> {};

TEST_P(CreatorFaultRun, EndsAsDefinedAndLeavesSlotOneWholeOrOld) {
    const CreatorFault& f = GetParam();
    if (f.run.empty() && !straceWorks())
        GTEST_SKIP() << straceSkipReason();
    if (!f.run.empty() && access(f.run.front().c_str(), X_OK) != 0)
        GTEST_SKIP() << f.run.front() << " is not available";

    PtySession s;
    ASSERT_TRUE(start(s, "creator", f.inject, f.run));
    EXPECT_EQ(s.waitForExit(), f.status) << s.dump();
    if (f.run.empty()) {
        EXPECT_TRUE(injected());
    }
    expectCreatorScreen(s, f.screen, f.report);
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(s.cursorVisible());

    const std::optional<VornakilRecord> shown = recordOnScreen(s, recordInSlot(before, 1));
    if (f.screen == CreatorScreen::statistics || f.screen == CreatorScreen::writeError) {
        ASSERT_TRUE(shown.has_value()) << s.dump();
    }
    EXPECT_TRUE(fileAsAllowed(before, after(), f.slotOne, shown));
}

const CreatorFault creatorFaults[] = {
    {"open denied", "openat:error=EACCES", {}, 1, CreatorScreen::notFound, "", SlotOne::old},
    {"open of a directory",
     "openat:error=EISDIR",
     {},
     1,
     CreatorScreen::notFound,
     "",
     SlotOne::old},
    {"no free handle", "openat:error=EMFILE", {}, 1, CreatorScreen::notFound, "", SlotOne::old},
    // The output's check walks the name (an open and a look at what it stands for), the open
    // walks it again, then looks at the file it opened.
    {"file type check after the open fails",
     "newfstatat:error=EIO:when=3",
     {},
     1,
     CreatorScreen::notFound,
     "",
     SlotOne::old},
    {"seek to slot 1 fails",
     "lseek:error=EIO:when=1",
     {},
     5,
     CreatorScreen::runtimeError,
     "Runtime error 005 at 0001:01A4.",
     SlotOne::old},
    {"read of slot 1 fails",
     "read:error=EIO:when=1",
     {},
     5,
     CreatorScreen::runtimeError,
     "Runtime error 005 at 0001:01C2.",
     SlotOne::old},
    // A signal (a window resized) during the search is no missing file: each call is made
    // again.
    {"the search's open of the name interrupted",
     "openat:error=EINTR:when=2",
     {},
     0,
     CreatorScreen::statistics,
     "",
     SlotOne::written},
    {"the search's look at the name interrupted",
     "newfstatat:error=EINTR:when=2",
     {},
     0,
     CreatorScreen::statistics,
     "",
     SlotOne::written},
    {"the look after the open interrupted",
     "newfstatat:error=EINTR:when=3",
     {},
     0,
     CreatorScreen::statistics,
     "",
     SlotOne::written},
    {"read interrupted",
     "read:error=EINTR:when=1",
     {},
     0,
     CreatorScreen::statistics,
     "",
     SlotOne::written},
    {"seek back to slot 1 fails",
     "lseek:error=EIO:when=2",
     {},
     5,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
    {"write interrupted",
     "write:error=EINTR:when=1",
     {},
     0,
     CreatorScreen::statistics,
     "",
     SlotOne::written},
    // strace answers 10 without running the call, so the rest lands 10 bytes too early; the
    // read-back finds the mix, and the old record is put back.
    {"write stores 10 bytes, then the rest",
     "write:retval=10:when=1",
     {},
     ioShortWrite,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
    {"every write says 10 bytes and stores none",
     "write:retval=10",
     {},
     ioShortWrite,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
    // The old record is put back; its own flush fails as well, and the first error counts.
    {"flush to disk fails",
     "fdatasync:error=EIO",
     {},
     5,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
    // The record is on disk whole: it stays, though the run cannot say so.
    {"read-back fails",
     "pread64:error=EIO",
     {},
     5,
     CreatorScreen::writeError,
     "",
     SlotOne::written},
    {"flush interrupted",
     "fdatasync:error=EINTR:when=1",
     {},
     0,
     CreatorScreen::statistics,
     "",
     SlotOne::written},
    {"close fails", "close:error=EIO", {}, 0, CreatorScreen::statistics, "", SlotOne::written},
    // A file size limit would make the kernel itself store part of a write (at 80 bytes the
    // record's first 10 bytes, then EFBIG): the limit is found before the first byte, and
    // nothing is written (the test below shows no write is made).
    {"file size limit 1 byte into slot 1",
     "",
     {"/usr/bin/prlimit", "--fsize=71"},
     EFBIG,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
    {"file size limit inside slot 1",
     "",
     {"/usr/bin/prlimit", "--fsize=80"},
     EFBIG,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
    {"file size limit 30 bytes into slot 1",
     "",
     {"/usr/bin/prlimit", "--fsize=100"},
     EFBIG,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
    {"file size limit 1 byte short of slot 1's end",
     "",
     {"/usr/bin/prlimit", "--fsize=139"},
     EFBIG,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
    {"file size limit at slot 1",
     "",
     {"/usr/bin/prlimit", "--fsize=70"},
     EFBIG,
     CreatorScreen::writeError,
     "",
     SlotOne::old},
};

INSTANTIATE_TEST_SUITE_P(Table, CreatorFaultRun, testing::ValuesIn(creatorFaults),
                         [](const auto& row) { return caseName(row.param.what); });

// ---- Creators at the same time ----

const std::vector<std::string> untraced = {"/usr/bin/env"};
// strace's delay is in microseconds.
const std::string slowSync = "fdatasync:delay_exit=1500000";

bool statisticsShown(const PtySession& s) {
    return s.rowText(9).find("Invincible Vornakil Kaldo The Hunter") != std::string::npos &&
           s.rowText(20).find("Remakes raider 1") != std::string::npos;
}

bool errorLineShown(const PtySession& s) {
    return s.rowText(11).find(writeErrorLine) != std::string::npos;
}

// Until the trace shows the record's write gone in; the sync follows it. A creator may
// write nothing to the terminal meanwhile, so the trace is polled.
testing::AssertionResult writeTraced(const std::string& tracePath) {
    std::string trace;
    for (int i = 0; i < 500; ++i) {
        trace = readFileBytes(tracePath).value_or("");
        const size_t write = trace.find(" write(");
        if (write != std::string::npos && trace.find(", 70) = 70", write) != std::string::npos)
            return testing::AssertionSuccess();
        usleep(10000);
    }
    return testing::AssertionFailure() << "no write of the record traced:\n" << trace;
}

// Slot 1 as the game writes it, taking no lock.
void writeSlotOneAsTheGame(const std::string& path, const std::string& record) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, record.data(), record.size(), 70), 70);
    EXPECT_EQ(fdatasync(fd), 0);
    close(fd);
}

const std::string changedLine = "****  Another program changed slot 1  ****";
constexpr int slotChangedStatus = 201;

TEST_F(FaultRun, CreatorShowsItsStatisticsBeforeASlowSync) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    PtySession s;
    ASSERT_TRUE(start(s, "creator", slowSync));
    ASSERT_TRUE(s.waitUntil([&] { return statisticsShown(s); })) << s.dump();
    EXPECT_TRUE(s.running()) << "the statistics came only at exit";
    EXPECT_EQ(s.waitForExit(), 0) << s.dump();
    EXPECT_TRUE(injected("(DELAYED)"));
}

// The first creator is inside its slow sync when the second starts: the second waits for
// slot 1, reads what the first wrote and writes its own raider whole.
TEST_F(FaultRun, CreatorsStartedDuringAnotherOnesSyncTakeSlotOneInTurn) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    PtySession first, second;
    ASSERT_TRUE(start(first, "creator", slowSync));
    ASSERT_TRUE(writeTraced(tracePath()));
    ASSERT_TRUE(first.running()) << "the first creator ended before its sync was slowed";
    ASSERT_TRUE(start(second, "creator", "", untraced));

    EXPECT_EQ(first.waitForExit(), 0) << first.dump();
    EXPECT_EQ(second.waitForExit(), 0) << second.dump();
    EXPECT_FALSE(errorLineShown(first)) << first.dump();
    EXPECT_FALSE(errorLineShown(second)) << second.dump();
    const std::optional<VornakilRecord> firstShown = recordOnScreen(first, recordInSlot(before, 1));
    ASSERT_TRUE(firstShown.has_value()) << first.dump();
    EXPECT_TRUE(
        fileAsAllowed(before, after(), SlotOne::written, recordOnScreen(second, *firstShown)));
}

// The game, which takes no lock, moves raider 1 while the creator syncs: the creator says so
// and leaves the game's record where it is, both when its read-back finds the record after
// a sync that succeeded, and when the sync fails and the put-back finds in slot 1 what the
// creator did not store (rather than putting its old record back over it).
TEST_F(FaultRun, AnotherProgramsWriteDuringTheSyncIsLeftInTheFile) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    struct Sync {
        const char* inject;
        const char* mark; // strace's mark on the call
    };
    for (const Sync sync : {Sync{"fdatasync:delay_enter=1500000", "(DELAYED)"},
                            Sync{"fdatasync:error=EIO:delay_enter=1500000", "(INJECTED)"}}) {
        SCOPED_TRACE(sync.inject);
        writeFileBytes(dataPath(), before);
        fs::remove(tracePath());
        PtySession s;
        ASSERT_TRUE(start(s, "creator", sync.inject));
        ASSERT_TRUE(writeTraced(tracePath()));
        ASSERT_TRUE(s.running()) << "the creator ended before its sync was slowed";
        const std::string moved = raider("Raider 1", 999);
        writeSlotOneAsTheGame(dataPath(), moved);

        EXPECT_EQ(s.waitForExit(), slotChangedStatus) << s.dump();
        EXPECT_TRUE(injected(sync.mark));
        EXPECT_EQ(s.rowText(11).substr(20, changedLine.size()), changedLine) << s.dump();
        EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
        std::string expected = before;
        expected.replace(70, 70, moved);
        EXPECT_TRUE(after() == expected) << "the game's record is not in slot 1";
    }
}

// Under a file size limit inside slot 1 the kernel would store the record's first bytes
// and refuse the rest, and a SIGKILL before the put-back would leave slot 1 torn: the limit
// is found first and no write on the file is made at all.
TEST_F(FaultRun, AFileSizeLimitInsideSlotOneIsFoundBeforeAnyWrite) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    for (const char* limit : {"--fsize=71", "--fsize=80", "--fsize=139"}) {
        SCOPED_TRACE(limit);
        writeFileBytes(dataPath(), before);
        PtySession s;
        // The tracer outside the limit, or its own trace would meet it.
        const std::vector<std::string> wrapper = {"/usr/bin/strace",
                                                  "-f",
                                                  "-o",
                                                  tracePath(),
                                                  "-P",
                                                  fs::canonical(dataPath()).string(),
                                                  "-P",
                                                  "VORNAKIL.DAT",
                                                  "/usr/bin/prlimit",
                                                  limit};
        ASSERT_TRUE(start(s, "creator", "", wrapper));
        EXPECT_EQ(s.waitForExit(), EFBIG) << s.dump();
        expectCreatorScreen(s, CreatorScreen::writeError, "");
        const std::string trace = readFileBytes(tracePath()).value_or("");
        EXPECT_NE(trace.find("read("), std::string::npos) << "no trace of the run:\n" << trace;
        EXPECT_EQ(trace.find(" write("), std::string::npos) << trace;
        EXPECT_EQ(trace.find("pwrite"), std::string::npos) << trace;
        EXPECT_TRUE(after() == before);
    }
}

// The file is cut short while the creator makes sure of the room for its write, the last
// call but the length's look before the write: nothing is written, the file stays short.
TEST_F(FaultRun, AFileCutShortJustBeforeTheWriteIsNeverMadeLonger) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    PtySession s;
    ASSERT_TRUE(start(s, "creator", "fallocate:delay_enter=1500000"));
    ASSERT_TRUE(s.waitUntil([&] { return statisticsShown(s); })) << s.dump();
    ASSERT_EQ(truncate(dataPath().c_str(), 100), 0);
    EXPECT_EQ(s.waitForExit(), slotChangedStatus) << s.dump();
    EXPECT_TRUE(injected("(DELAYED)"));
    EXPECT_TRUE(after() == before.substr(0, 100)) << "the file is " << after().size() << " bytes";
}

// A file of /proc that says it is 0 bytes long, reads more than two records' worth and opens
// for writing, as the creator opens it: the scheduler's statistics (mode 0644, where the
// kernel keeps them) or, for root, the environment (mode 0400). Empty where neither is.
std::string sizelessProcFile() {
    for (const char* path : {"/proc/self/sched", "/proc/self/environ"}) {
        const int fd = open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        char bytes[2 * 70];
        const bool fits = fstat(fd, &st) == 0 && st.st_size == 0 &&
                          read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
        close(fd);
        if (fits)
            return path;
    }
    return "";
}

// A file whose size is 0 though its reads give bytes (one of /proc's) holds no records: the
// creator takes the short-file path, as for an empty file, and writes nothing.
TEST_F(FaultRun, AFileWhoseSizeIsNothingHoldsNoRaiders) {
    const std::string sizeless = sizelessProcFile();
    if (sizeless.empty())
        GTEST_SKIP() << "no file of /proc here is 0 bytes long and opens for writing "
                        "(/proc/self/sched needs a kernel with scheduler debugging, "
                        "/proc/self/environ root)";
    fs::remove(dataPath());
    fs::create_symlink(sizeless, dataPath());
    PtySession s;
    ASSERT_TRUE(start(s, "creator", "", untraced));
    EXPECT_EQ(s.waitForExit(), 100) << s.dump();
    expectCreatorScreen(s, CreatorScreen::runtimeError, "Runtime error 100 at 0001:01C2.");
}

// The game saves by cutting the file short (to nothing, or to slot 0 alone) after the
// creator has read slot 1: the creator writes nothing into the shorter file, says another
// program changed slot 1 and ends 201, the file left as the game left it.
TEST_F(FaultRun, AFileCutShortBeforeTheWriteIsNeverMadeLonger) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    for (const size_t kept : {size_t{0}, size_t{70}}) {
        SCOPED_TRACE(kept);
        writeFileBytes(dataPath(), before);
        PtySession s;
        // The third seek on the file is the write's own look at where it stands.
        ASSERT_TRUE(start(s, "creator", "lseek:delay_enter=1500000:when=3"));
        ASSERT_TRUE(s.waitUntil([&] { return statisticsShown(s); })) << s.dump();
        ASSERT_EQ(truncate(dataPath().c_str(), static_cast<off_t>(kept)), 0);
        EXPECT_EQ(s.waitForExit(), slotChangedStatus) << s.dump();
        EXPECT_TRUE(injected("(DELAYED)"));
        EXPECT_EQ(s.rowText(11).substr(20, changedLine.size()), changedLine) << s.dump();
        EXPECT_TRUE(after() == before.substr(0, kept))
            << "the file is " << after().size() << " bytes long";
    }
}

// The game saves by writing a new file and renaming it over VORNAKIL.DAT: between the
// creator's read and its write, or while its record goes to disk. Either way the creator's
// raider would be lost in the old file: it says another program changed slot 1 and ends
// 201, and the game's file is left as the game wrote it.
TEST_F(FaultRun, AFileSavedOverTheNameIsNoSuccess) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    struct Case {
        const char* what;
        std::string delay;
        bool afterWrite; // wait for the write to be traced, else for the statistics
    };
    const Case cases[] = {
        {"between the read and the write", "lseek:delay_enter=1500000:when=3", false},
        {"during the sync", "fdatasync:delay_enter=1500000", true},
    };
    std::string saved = before;
    saved.replace(70, 70, raider("Saved By The Game", 321));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFileBytes(dataPath(), before);
        PtySession s;
        ASSERT_TRUE(start(s, "creator", c.delay));
        if (c.afterWrite) {
            ASSERT_TRUE(writeTraced(tracePath()));
        } else {
            ASSERT_TRUE(s.waitUntil([&] { return statisticsShown(s); })) << s.dump();
        }
        writeFileBytes(work + "/VORNAKIL.NEW", saved);
        ASSERT_EQ(rename((work + "/VORNAKIL.NEW").c_str(), dataPath().c_str()), 0);
        EXPECT_EQ(s.waitForExit(), slotChangedStatus) << s.dump();
        EXPECT_TRUE(injected("(DELAYED)"));
        EXPECT_EQ(s.rowText(11).substr(20, changedLine.size()), changedLine) << s.dump();
        EXPECT_TRUE(after() == saved) << "the game's file changed";
    }
}

// How often the text is in the trace.
size_t timesTraced(const std::string& trace, const std::string& text) {
    size_t seen = 0;
    for (size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1))
        ++seen;
    return seen;
}

// Until the trace shows the text `count` times.
testing::AssertionResult tracedTimes(const std::string& tracePath, const std::string& text,
                                     size_t count) {
    std::string trace;
    for (int i = 0; i < 500; ++i) {
        trace = readFileBytes(tracePath).value_or("");
        if (timesTraced(trace, text) >= count)
            return testing::AssertionSuccess();
        usleep(10000);
    }
    return testing::AssertionFailure() << "no " << count << " times \"" << text << "\" in:\n"
                                       << trace;
}

// The name is found to be a regular file, then swapped for a FIFO while that file is
// checked: the FIFO is never opened, and what the program goes on with, if anything, is the
// file it checked. A writer waits in its open of the FIFO, which returns as soon as anyone
// opens the FIFO for reading, so the wait tells whether either program did.
TEST_F(FaultRun, WhatIsSwappedInAfterTheCheckIsNeverOpened) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    for (const char* program : {"creator", "viewer"}) {
        SCOPED_TRACE(program);
        writeFileBytes(dataPath(), before);
        const std::string fifo = work + "/swap.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
        std::atomic<bool> opened{false};
        std::thread writer([&] {
            const int fd = open(fifo.c_str(), O_WRONLY);
            opened = true;
            if (fd >= 0)
                close(fd);
        });
        fs::remove(tracePath());
        PtySession s;
        // The output check's walk, then the open's: its look at what the name stands for.
        ASSERT_TRUE(start(s, program, "newfstatat:delay_exit=1500000:when=2"));
        ASSERT_TRUE(tracedTimes(tracePath(), "(DELAYED)", 1));
        ASSERT_EQ(rename(fifo.c_str(), dataPath().c_str()), 0);
        s.sendBytes("q");
        s.waitForExit();
        EXPECT_TRUE(injected("(DELAYED)"));
        EXPECT_FALSE(opened) << "the FIFO was opened";
        // Lets the writer go.
        const int reader = open(dataPath().c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (reader >= 0)
            close(reader);
        ASSERT_EQ(unlink(dataPath().c_str()), 0);
    }
}

// Where /proc is not mounted (a chroot, a mount namespace), the object checked cannot be
// opened through its descriptor there: the file is opened again by its entry, without
// following a link, and both programs still find it; the creator writes its raider.
TEST_F(FaultRun, WithoutProcTheFileIsStillFoundAndWritten) {
    const std::vector<std::string> withoutProc = {
        "/usr/bin/unshare", "--mount", "/bin/sh", "-c", "umount -l /proc && exec \"$@\"", "sh"};
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's runtime cannot end a run without /proc";
#endif
    if (std::system("/usr/bin/unshare --mount /bin/sh -c 'umount -l /proc' 2>/dev/null") != 0)
        GTEST_SKIP() << "a mount namespace without /proc needs root (unshare --mount)";
    PtySession creator;
    ASSERT_TRUE(start(creator, "creator", "", withoutProc));
    EXPECT_EQ(creator.waitForExit(), 0) << creator.dump();
    const std::optional<VornakilRecord> shown = recordOnScreen(creator, recordInSlot(before, 1));
    ASSERT_TRUE(shown.has_value()) << creator.dump();
    EXPECT_TRUE(fileAsAllowed(before, after(), SlotOne::written, shown));

    PtySession viewer;
    ASSERT_TRUE(start(viewer, "viewer", "", withoutProc));
    ASSERT_TRUE(viewer.waitUntil([&] { return viewer.findText("Kaldo The Hunter").has_value(); }))
        << viewer.dump();
    viewer.sendBytes("q");
    EXPECT_EQ(viewer.waitForExit(), 0) << viewer.dump();
}

// In a folder anyone may write to, another user swaps root's link VORNAKIL.DAT for a link of
// their own to a root-only file while the first look at the name is held up, puts root's
// link (the very same one) back while the second is, and swaps again just before the write:
// a run that looked the name up more than once would follow the one, check the other and
// find the name leading to the file it opened. The root-only file is never written; the run
// either rewrites the file root's link leads to or ends 1 naming the link it did not follow.
TEST_F(FaultRun, ALinkSwappedBetweenTwoLooksNeverSendsTheWriteElsewhere) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const std::string secret = home + "/secret.dat";
    writeFileBytes(secret, before);
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string game = work + "/game.dat";
    writeFileBytes(game, before);
    ASSERT_EQ(chmod(work.c_str(), 0777), 0);
    fs::remove(dataPath());
    fs::create_symlink("game.dat", dataPath());
    const std::string swapped = work + "/swap.lnk";
    fs::create_symlink(secret, swapped);
    ASSERT_EQ(lchown(swapped.c_str(), 65534, 65534), 0);

    // The first two opens of the name and the third seek (the write's look at where it
    // stands, just before the name's last look) each held up after they return, when strace
    // has traced them.
    const std::vector<std::string> traced = {"/usr/bin/strace",
                                             "-f",
                                             "-o",
                                             tracePath(),
                                             "-P",
                                             "VORNAKIL.DAT",
                                             "-P",
                                             game,
                                             "-P",
                                             secret,
                                             "-e",
                                             "inject=openat:delay_exit=500000:when=1..2",
                                             "-e",
                                             "inject=lseek:delay_exit=500000:when=3"};
    PtySession s;
    ASSERT_TRUE(start(s, "creator", "", traced));
    for (size_t look = 1; look <= 3; ++look) {
        // A run that refused the link ends before the third.
        bool held = false, ended = false;
        for (int i = 0; i < 500 && !held && !ended; ++i) {
            const std::string trace = readFileBytes(tracePath()).value_or("");
            held = timesTraced(trace, "(DELAYED)") >= look;
            ended = trace.find("+++ exited") != std::string::npos;
            if (!held && !ended)
                usleep(10000);
        }
        if (!held)
            break;
        ASSERT_EQ(
            renameat2(AT_FDCWD, swapped.c_str(), AT_FDCWD, dataPath().c_str(), RENAME_EXCHANGE), 0);
    }
    const int status = s.waitForExit();
    EXPECT_TRUE(readFileBytes(secret) == before) << "the root-only file was written";
    if (status == 0) {
        EXPECT_TRUE(fileAsAllowed(before, readFileBytes(game).value_or(""), SlotOne::written,
                                  recordOnScreen(s, recordInSlot(before, 1))));
    } else {
        EXPECT_EQ(status, 1) << s.dump();
        EXPECT_EQ(s.rowText(11), std::string(11, ' ') +
                                     "VORNAKIL.DAT is a link owned by another user: not followed")
            << s.dump();
        EXPECT_TRUE(readFileBytes(game) == before) << "a refused run wrote";
    }
}

// Where locks are refused, a second creator writes during the first one's slowed sync. The
// second reads back its own raider and ends well; the first finds the second's raider, says
// so and leaves it: a run that ends with 0 has its raider in the file.
TEST_F(FaultRun, WithoutLocksACreatorOvertakenLeavesTheOthersRaider) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    // The first two calls of fcntl make the open blocking again; the rest are locks.
    const auto locksRefused = [&](const std::string& trace, const std::string& inject) {
        std::vector<std::string> command = {"/usr/bin/strace",
                                            "-f",
                                            "-o",
                                            trace,
                                            "-P",
                                            fs::canonical(dataPath()).string(),
                                            "-e",
                                            "inject=fcntl:error=ENOLCK:when=3+"};
        if (!inject.empty())
            command.insert(command.end(), {"-e", "inject=" + inject});
        return command;
    };
    PtySession first, second;
    ASSERT_TRUE(start(first, "creator", "", locksRefused(tracePath(), slowSync)));
    ASSERT_TRUE(writeTraced(tracePath()));
    ASSERT_TRUE(first.running()) << "the first creator ended before its sync was slowed";
    const std::string secondTrace = home + "/second-trace.txt";
    ASSERT_TRUE(start(second, "creator", "", locksRefused(secondTrace, "")));

    EXPECT_EQ(second.waitForExit(), 0) << second.dump();
    EXPECT_EQ(first.waitForExit(), slotChangedStatus) << first.dump();
    EXPECT_TRUE(
        readFileBytes(secondTrace).value_or("").find("ENOLCK (No locks available) (INJECTED)") !=
        std::string::npos)
        << "the second creator's lock was not refused:\n"
        << readFileBytes(secondTrace).value_or("");
    EXPECT_FALSE(errorLineShown(second)) << second.dump();
    EXPECT_EQ(first.rowText(11).substr(20, changedLine.size()), changedLine) << first.dump();
    const std::optional<VornakilRecord> firstShown = recordOnScreen(first, recordInSlot(before, 1));
    ASSERT_TRUE(firstShown.has_value()) << first.dump();
    EXPECT_TRUE(
        fileAsAllowed(before, after(), SlotOne::written, recordOnScreen(second, *firstShown)));
}

TEST_F(FaultRun, EightCreatorsAtOnceAllEndWellRoundAfterRound) {
    constexpr int creators = 8;
    for (int round = 1; round <= 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::array<PtySession, creators> runs;
        for (PtySession& s : runs)
            ASSERT_TRUE(start(s, "creator", "", untraced));
        std::vector<std::string> shown;
        for (PtySession& s : runs) {
            EXPECT_EQ(s.waitForExit(), 0) << s.dump();
            EXPECT_FALSE(errorLineShown(s)) << s.dump();
            const std::optional<VornakilRecord> r = recordOnScreen(s, recordInSlot(before, 1));
            ASSERT_TRUE(r.has_value()) << s.dump();
            shown.push_back(recordBytes(*r));
        }
        const std::string now = after();
        ASSERT_EQ(now.size(), before.size());
        EXPECT_EQ(now.substr(0, 70), before.substr(0, 70));
        EXPECT_EQ(now.substr(140), before.substr(140));
        EXPECT_NE(std::find(shown.begin(), shown.end(), now.substr(70, 70)), shown.end())
            << "slot 1 holds no creator's whole raider";
    }
}

// ---- The viewer ----

enum class ViewerScreen { pages, notFound, runtimeError };

// What a page may show for its slot: the raider of that slot, or when the record could
// not be read, an empty record. Never another slot's raider.
enum class Page { raider, empty };

struct ViewerFault {
    const char* what;
    std::string inject;
    int status;
    ViewerScreen screen;
    std::string report;
    Page first, second; // slot 1, then slot 2 after "+"
};

void PrintTo(const ViewerFault& f, std::ostream* os) {
    *os << f.what;
}

testing::AssertionResult pageShows(const PtySession& s, int slot, Page page) {
    const std::string name = s.rowText(10);
    const std::string location = s.rowText(12);
    const std::string expectedName =
        page == Page::raider ? "Raider " + std::to_string(slot) : std::string(unusedSlotMarker);
    const std::string expectedLocation = std::to_string(page == Page::raider ? slot * 100 : 0);
    if (s.rowText(8) == recordRow(slot, 4) && name == nameRow(expectedName) &&
        location == "    Location....... : " + expectedLocation)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "slot " << slot << " should show "
           << (page == Page::raider ? "its raider" : "an empty record") << ":\n"
           << s.dump();
}

class ViewerFaultRun : public FaultRun, public testing::WithParamInterface<ViewerFault> {};

// Until the page of the slot waits at its prompt.
testing::AssertionResult waitForPage(PtySession& s, int slot) {
    return s.waitUntil(
        [&] {
            return s.rowText(8) == recordRow(slot, 4) &&
                   s.rowText(22).starts_with("      Enter Command") &&
                   s.cursor() == TermPos{31, 22};
        },
        defaultTimeout, recordRow(slot, 4));
}

TEST_P(ViewerFaultRun, ShowsOnlyTheSlotItNamesAndNeverWrites) {
    const ViewerFault& f = GetParam();
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();

    PtySession s;
    ASSERT_TRUE(start(s, "viewer", f.inject));
    if (f.screen == ViewerScreen::pages) {
        ASSERT_TRUE(waitForPage(s, 1));
        EXPECT_TRUE(pageShows(s, 1, f.first));
        s.sendBytes("+");
        ASSERT_TRUE(waitForPage(s, 2));
        EXPECT_TRUE(pageShows(s, 2, f.second));
        s.sendBytes("q");
    }
    EXPECT_EQ(s.waitForExit(), f.status) << s.dump();
    EXPECT_TRUE(injected());
    if (f.screen == ViewerScreen::notFound) {
        EXPECT_EQ(s.rowText(8), "        VORNAKIL.DAT not found!") << s.dump();
        EXPECT_EQ(s.rowText(9), "              Halting!!!");
    }
    if (f.screen == ViewerScreen::runtimeError) {
        EXPECT_TRUE(s.findText(f.report).has_value()) << s.dump();
    }
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(after() == before) << "the viewer changed the data file";
}

const ViewerFault viewerFaults[] = {
    {"open denied", "openat:error=EACCES", 1, ViewerScreen::notFound, "", {}, {}},
    {"open of a directory", "openat:error=EISDIR", 1, ViewerScreen::notFound, "", {}, {}},
    {"no free handle", "openat:error=EMFILE", 1, ViewerScreen::notFound, "", {}, {}},
    // The output's check and the open each walk the name and look at what it stands for;
    // then the look after the open, then the count.
    {"the search's open of the name interrupted", "openat:error=EINTR:when=2", 0,
     ViewerScreen::pages, "", Page::raider, Page::raider},
    {"the search's look at the name interrupted", "newfstatat:error=EINTR:when=2", 0,
     ViewerScreen::pages, "", Page::raider, Page::raider},
    {"the look after the open interrupted", "newfstatat:error=EINTR:when=3", 0, ViewerScreen::pages,
     "", Page::raider, Page::raider},
    {"record count fails",
     "newfstatat:error=EIO:when=4",
     5,
     ViewerScreen::runtimeError,
     "Runtime error 005 at 0001:00A7.",
     {},
     {}},
    {"seek of the first page fails", "lseek:error=EIO:when=1", 0, ViewerScreen::pages, "",
     Page::empty, Page::raider},
    {"seek of the second page fails", "lseek:error=EIO:when=2", 0, ViewerScreen::pages, "",
     Page::raider, Page::empty},
    {"read of the first page fails", "read:error=EIO:when=1", 0, ViewerScreen::pages, "",
     Page::empty, Page::raider},
    {"read of the second page fails", "read:error=EIO:when=2", 0, ViewerScreen::pages, "",
     Page::raider, Page::empty},
    {"read interrupted", "read:error=EINTR:when=1", 0, ViewerScreen::pages, "", Page::raider,
     Page::raider},
    {"close fails", "close:error=EIO", 0, ViewerScreen::pages, "", Page::raider, Page::raider},
};

INSTANTIATE_TEST_SUITE_P(Table, ViewerFaultRun, testing::ValuesIn(viewerFaults),
                         [](const auto& row) { return caseName(row.param.what); });

// ---- Every call on the data file, one after another ----

// The calls a run makes on the data file, in order, from a trace of a run without faults.
std::vector<std::string> callsOnDataFile(const std::string& trace) {
    static const std::regex call(R"(^\d+\s+([a-z0-9_]+)\()");
    std::vector<std::string> calls;
    std::istringstream lines(trace);
    std::string line;
    std::smatch m;
    while (std::getline(lines, line))
        if (std::regex_search(line, m, call))
            calls.push_back(m[1]);
    return calls;
}

// "read:error=EIO:when=2" for the second read among the calls.
std::vector<std::string> eioAtEveryCall(const std::vector<std::string>& calls) {
    std::vector<std::string> injections;
    std::map<std::string, int> seen;
    for (const std::string& name : calls)
        injections.push_back(name + ":error=EIO:when=" + std::to_string(++seen[name]));
    return injections;
}

class EveryCallFails : public FaultRun {
  protected:
    // One injection for each call that a run without faults makes on the data file.
    std::vector<std::string> injectionsFor(const std::string& program, const std::string& keys) {
        PtySession s;
        EXPECT_TRUE(start(s, program, ""));
        if (!keys.empty()) {
            EXPECT_TRUE(waitForPage(s, 1));
            s.sendBytes(keys);
        }
        EXPECT_EQ(s.waitForExit(), 0) << s.dump();
        writeFileBytes(dataPath(), before);
        return eioAtEveryCall(callsOnDataFile(readFileBytes(tracePath()).value_or("")));
    }
};

// The creator either ends well with the record written, or reports the failure on the
// path that belongs to it; slot 1 is never a mix, since no call reported a partial write.
TEST_F(EveryCallFails, CreatorReportsEachFailureOnItsPath) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    const std::vector<std::string> injections = injectionsFor("creator", "");
    ASSERT_GE(injections.size(), 8u) << "open, checks, seek, read, seek, write, flush, close";
    for (const std::string& inject : injections) {
        SCOPED_TRACE(inject);
        writeFileBytes(dataPath(), before);
        PtySession s;
        ASSERT_TRUE(start(s, "creator", inject));
        const int status = s.waitForExit();
        EXPECT_TRUE(injected());
        const std::optional<VornakilRecord> shown = recordOnScreen(s, recordInSlot(before, 1));
        const bool errorLine = s.rowText(11).find(writeErrorLine) != std::string::npos;
        SlotOne allowed = SlotOne::old;
        if (status == 0) {
            // Only the close may fail unnoticed, once the record is on disk, and a lock:
            // where locks are refused the run goes on unlocked. So may the first walk of the
            // name, which tells whether the output goes into the file: the open walks again.
            const bool outputCheck =
                inject == "openat:error=EIO:when=1" || inject == "newfstatat:error=EIO:when=1";
            EXPECT_TRUE(inject.starts_with("close") || outputCheck ||
                        injectedCall().find("F_OFD_SETLK") != std::string::npos)
                << injectedCall() << "\n"
                << s.dump();
            expectCreatorScreen(s, CreatorScreen::statistics, "");
            allowed = SlotOne::written;
        } else if (status == 1) {
            expectCreatorScreen(s, CreatorScreen::notFound, "");
        } else if (errorLine) {
            EXPECT_EQ(status, EIO) << s.dump();
            allowed = SlotOne::either;
        } else {
            EXPECT_EQ(status, EIO) << s.dump();
            EXPECT_TRUE(s.findText("Runtime error 005 at ").has_value()) << s.dump();
        }
        EXPECT_TRUE(fileAsAllowed(before, after(), allowed, shown));
        EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    }
}

// The viewer either shows its pages, each one the slot it names or an empty record, or
// ends on its not-found lines or the run-time error report; it never writes.
TEST_F(EveryCallFails, ViewerNeverShowsAnotherSlotAndNeverWrites) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    const std::vector<std::string> injections = injectionsFor("viewer", "+-q");
    ASSERT_GE(injections.size(), 9u) << "open, checks, count, three seeks and reads, close";
    for (const std::string& inject : injections) {
        SCOPED_TRACE(inject);
        PtySession s;
        ASSERT_TRUE(start(s, "viewer", inject));
        ASSERT_TRUE(s.waitUntil([&] { return !s.running() || s.cursor() == TermPos{31, 22}; }));
        if (s.running()) {
            const std::pair<int, const char*> steps[] = {{1, "+"}, {2, "-"}, {1, "q"}};
            for (const auto& [slot, key] : steps) {
                ASSERT_TRUE(waitForPage(s, slot));
                const bool raider = pageShows(s, slot, Page::raider);
                EXPECT_TRUE(raider || pageShows(s, slot, Page::empty)) << s.dump();
                s.sendBytes(key);
            }
            EXPECT_EQ(s.waitForExit(), 0) << s.dump();
        } else {
            const int status = s.waitForExit();
            const bool notFound = status == 1 && s.rowText(8) == "        VORNAKIL.DAT not found!";
            const bool report = status == EIO && s.findText("Runtime error 005 at ").has_value();
            EXPECT_TRUE(notFound || report) << "status " << status << "\n" << s.dump();
        }
        EXPECT_TRUE(injected());
        EXPECT_TRUE(after() == before) << "the viewer changed the data file";
        EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    }
}

} // namespace
