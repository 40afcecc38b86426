// Both programs started as scripts and service managers start them: standard descriptors
// closed, under a limit of 3 to 6 open descriptors. A closed descriptor must not let the
// data file take its place: no screen text or error report may land in the file, and a
// closed standard input must not leave the viewer waiting on a descriptor of its own. From 4
// on the data file is found: nothing of the program's own may take the descriptors it needs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "plain_run.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "record.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Stray bytes behind the names, which the creator must keep.
std::string raider(const std::string& name) {
    return recordBytes(
        {.name = name, .ship = "Ship of " + name, .location = 321, .fighters = 100, .attitude = 2},
        Tails::letters);
}

// Slot 0 and four raiders, then a tail that is no record.
std::string raidersFile() {
    std::string bytes = raider("Slot Zero");
    for (int slot = 1; slot <= 4; ++slot)
        bytes += raider("Raider " + std::to_string(slot));
    return bytes + "TAIL";
}

// Slot 1 holds the creator's raider, written whole over the old record: the names' stray
// bytes kept, the floors reached. Every other byte is as it was.
testing::AssertionResult newRaiderInSlotOne(const std::string& before, const std::string& after) {
    if (after.size() != before.size())
        return testing::AssertionFailure()
               << "the file is " << after.size() << " bytes, was " << before.size();
    if (after.compare(0, 70, before, 0, 70) != 0 ||
        after.compare(140, std::string::npos, before, 140) != 0)
        return testing::AssertionFailure() << "bytes outside slot 1 changed";
    const VornakilRecord r = recordInSlot(after, 1);
    VornakilRecord expected = recordInSlot(before, 1);
    assignShortString(expected.name, "Kaldo The Hunter");
    assignShortString(expected.ship, "The Taurean Nite Mare");
    if (recordBytes(r).substr(0, 52) != recordBytes(expected).substr(0, 52))
        return testing::AssertionFailure() << "slot 1 holds no whole new raider's names";
    if (r.fighters < 7500 || r.shields < 400 || r.corbomite < 50 || r.attitude < 0 ||
        r.attitude > 7)
        return testing::AssertionFailure() << "slot 1 holds no whole new raider";
    return testing::AssertionSuccess();
}

testing::AssertionResult unchanged(const std::string& before, const std::string& after) {
    if (after == before)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the data file changed: " << before.size() << " bytes became " << after.size();
}

// ---- The table ----

enum class Closed { none, input, output, errors, all };
enum class DataFile { raiders, oneRecord };

const char* closedName(Closed c) {
    switch (c) {
    case Closed::none:
        return "nothing closed";
    case Closed::input:
        return "stdin closed";
    case Closed::output:
        return "stdout closed";
    case Closed::errors:
        return "stderr closed";
    case Closed::all:
        return "all three closed";
    }
    return "?";
}

struct DescriptorCase {
    std::string program;
    Closed closed;
    int limit; // open descriptors allowed, or 0 for no limit
    DataFile file;
};

std::string describe(const DescriptorCase& c) {
    return c.program + " " + closedName(c.closed) + " " +
           (c.limit == 0 ? "no limit" : "limit " + std::to_string(c.limit)) + " " +
           (c.file == DataFile::raiders ? "raiders" : "one record");
}

void PrintTo(const DescriptorCase& c, std::ostream* os) {
    *os << describe(c);
}

std::vector<DescriptorCase> descriptorCases() {
    std::vector<DescriptorCase> cases;
    for (const char* program : {"creator", "viewer"})
        for (Closed closed :
             {Closed::none, Closed::input, Closed::output, Closed::errors, Closed::all})
            for (int limit : {0, 3, 4, 5, 6})
                for (DataFile file : {DataFile::raiders, DataFile::oneRecord})
                    // With all three open and a limit of 3 the loader finds no descriptor for
                    // the C library, and no program of ours starts.
                    if (closed != Closed::none || limit != 3)
                        cases.push_back({program, closed, limit, file});
    return cases;
}

class DescriptorRun : public testing::TestWithParam<DescriptorCase> {
  protected:
    void SetUp() override {
        work = scratch.file("work");
        home = scratch.file("home");
        fs::create_directory(work);
        fs::create_directory(home);
        writeSilentSoundConfig(home);
        before = GetParam().file == DataFile::raiders ? raidersFile() : raider("Alone");
        writeFileBytes(work + "/VORNAKIL.DAT", before);
        writeFileBytes(home + "/keys", "+q");
    }

    ScratchDir scratch;
    std::string work, home, before;
};

TEST_P(DescriptorRun, DataFileKeepsItsPlace) {
    const auto& [program, closed, limit, file] = GetParam();
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer's runtime opens files of its own before main and, with no descriptor
    // to spare, never gets there.
    if (limit == 3)
        GTEST_SKIP() << "the sanitizer's runtime cannot start with three descriptors";
#endif
    const bool creator = program == "creator";
    PlainOptions o;
    o.workDir = work;
    o.env = {"HOME=" + home, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR"};
    if (!creator)
        o.in = streamOnPath(home + "/keys");
    if (closed == Closed::input || closed == Closed::all)
        o.in = closedStream();
    if (closed == Closed::output || closed == Closed::all)
        o.out = closedStream();
    if (closed == Closed::errors || closed == Closed::all)
        o.err = closedStream();
    if (limit != 0)
        o.openFiles = static_cast<rlim_t>(limit);

    const PlainResult r = runPlain(programPath(program), o);
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.hung) << program << " still ran at the timeout";
    const std::string after = readFileBytes(work + "/VORNAKIL.DAT").value_or("(unreadable)");

    // Three descriptors leave none for the data file once the standard three are filled.
    const bool noHandleLeft = limit == 3;
    const bool keyed = !creator && closed != Closed::input && closed != Closed::all;
    std::string shown;
    if (noHandleLeft) {
        EXPECT_EQ(r.status, 1);
        shown = creator ? "VORNAKIL.DAT  not found!" : "VORNAKIL.DAT not found!";
    } else if (creator && file == DataFile::raiders) {
        EXPECT_EQ(r.status, 0);
        shown = "Invincible Vornakil Kaldo The Hunter";
    } else if (creator) {
        EXPECT_EQ(r.status, 100);
        shown = "Runtime error 100 at 0001:01C2.";
    } else {
        EXPECT_EQ(r.status, 0);
        shown = file == DataFile::oneRecord ? "Vornakil Record No. 0 of 0"
                : keyed                     ? "Vornakil Record No. 2 of 4"
                                            : "Vornakil Record No. 1 of 4";
    }
    const bool rewritten = creator && file == DataFile::raiders && !noHandleLeft;
    EXPECT_TRUE(rewritten ? newRaiderInSlotOne(before, after) : unchanged(before, after));
    const bool outCaught = o.out.kind == StandardStream::Kind::caught;
    EXPECT_TRUE(!outCaught || r.out.find(shown) != std::string::npos)
        << "no \"" << shown << "\" in:\n"
        << r.out;
    const bool errCaught = o.err.kind == StandardStream::Kind::caught;
    EXPECT_TRUE(!errCaught || r.err.empty()) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Table, DescriptorRun, testing::ValuesIn(descriptorCases()),
                         [](const auto& row) { return caseName(describe(row.param).c_str()); });

} // namespace

// When /dev/null cannot be opened in a closed descriptor's place, the run ends at once with
// the open's error number and a line saying so, and never touches the data file.
namespace {

struct NoNullCase {
    const char* program;
    int closedFd;
    const char* line; // on standard error, when it is open
};

void PrintTo(const NoNullCase& c, std::ostream* os) {
    *os << c.program << " with descriptor " << c.closedFd << " closed";
}

class NoNullRun : public testing::TestWithParam<NoNullCase> {};

TEST_P(NoNullRun, EndsBeforeTheDataFile) {
    const NoNullCase& c = GetParam();
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    ScratchDir scratch;
    const std::string dataPath = scratch.file("VORNAKIL.DAT");
    const std::string tracePath = scratch.file("trace.txt");
    const std::string before = raidersFile();
    writeFileBytes(dataPath, before);

    PlainOptions o;
    o.workDir = scratch.path;
    // LeakSanitizer cannot run under a tracer.
    o.env = {"ASAN_OPTIONS=detect_leaks=0"};
    o.args = {"-f",
              "-o",
              tracePath,
              "-P",
              "/dev/null",
              "-P",
              fs::canonical(dataPath).string(),
              "-e",
              "inject=openat:error=EACCES:when=1",
              programPath(c.program)};
    StandardStream* streams[] = {&o.in, &o.out, &o.err};
    *streams[c.closedFd] = closedStream();
    const PlainResult r = runPlain("/usr/bin/strace", o);
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, EACCES);
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out, "");
    const std::string trace = readFileBytes(tracePath).value_or("");
    EXPECT_NE(trace.find("\"/dev/null\", O_"), std::string::npos) << trace;
    EXPECT_NE(trace.find("(INJECTED)"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("VORNAKIL.DAT"), std::string::npos) << trace;
    EXPECT_TRUE(readFileBytes(dataPath) == before);
}

const NoNullCase noNullCases[] = {
    {"creator", 0,
     "creator: standard input is closed and /dev/null cannot be opened: Permission denied\n"},
    {"creator", 1,
     "creator: standard output is closed and /dev/null cannot be opened: Permission denied\n"},
    {"creator", 2, ""},
    {"viewer", 0,
     "viewer: standard input is closed and /dev/null cannot be opened: Permission denied\n"},
    {"viewer", 1,
     "viewer: standard output is closed and /dev/null cannot be opened: Permission denied\n"},
    {"viewer", 2, ""},
};

std::string noNullCaseName(const testing::TestParamInfo<NoNullCase>& info) {
    static const char* const streams[] = {"Stdin", "Stdout", "Stderr"};
    return caseName(info.param.program) + streams[info.param.closedFd] + "Closed";
}

INSTANTIATE_TEST_SUITE_P(Table, NoNullRun, testing::ValuesIn(noNullCases), noNullCaseName);

// Output sent into the data file itself, as by `creator >> VORNAKIL.DAT`: neither program
// writes anything there; the run ends at once with 202 and a line on the other stream.
TEST(OutputIntoTheDataFile, NothingButRecordsIsEverWrittenThere) {
    struct Case {
        const char* what;
        bool output, error;
    };
    const Case cases[] = {
        {"standard output", true, false},
        {"standard error", false, true},
        {"both", true, true},
    };
    const std::string before = recordBytes(Raider{}) + recordBytes(Raider{"Grak", "Hulk", 17}) +
                               recordBytes(Raider{"Vex", "Shade", 42});
    for (const char* program : {"creator", "viewer"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program) + ", " + c.what);
            ScratchDir scratch;
            const std::string data = scratch.file("VORNAKIL.DAT");
            writeFileBytes(data, before);
            const int fd = open(data.c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            PlainOptions o;
            o.workDir = scratch.path;
            if (c.output)
                o.out = streamOnDescriptor(fd);
            if (c.error)
                o.err = streamOnDescriptor(fd);
            const PlainResult r = runPlain(programPath(program), o);
            close(fd);
            ASSERT_TRUE(r.started);
            EXPECT_EQ(r.status, 202) << r.out << r.err;
            EXPECT_TRUE(readFileBytes(data) == before) << "the data file changed";
            const std::string line =
                c.output && c.error ? ""
                                    : std::string(program) + ": " +
                                          (c.output ? "standard output is" : "standard error is") +
                                          " VORNAKIL.DAT itself: nothing written";
            const std::string& other = c.output ? r.err : r.out;
            EXPECT_TRUE(other.starts_with(line)) << other;
            EXPECT_LE(other.size(), line.size() + 2) << other;
        }
    }
}

} // namespace
