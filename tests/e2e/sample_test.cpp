// The sample-file tool: the file it writes, byte for byte where the bytes matter, and its
// refusal to overwrite anything.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "raider_fixture.h"
#include "record.h"
#include "scratch_dir.h"

// These tests launch the built sample tool as a child process and judge it by its exit status, its
// standard error and what it leaves on disk. Tests that expect a file go through makeFile, which
// runs the tool, expects success and hands the bytes to decodeFile, so that records can be held
// against the golden table or searched for properties. Tests that expect a refusal call run
// directly and look at the status and message. Output files and the captured standard error share
// one scratch directory, which matters wherever a test lists that directory.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct ToolRun {
    int status = -1; // exit status; -1 when it did not exit normally
    std::string errors;
};

// Runs make_sample with the arguments, its standard error kept in errorsFile.
ToolRun runMakeSample(const std::vector<std::string>& args, const std::string& errorsFile) {
    const std::string path = programPath("make_sample");
    std::vector<std::string> command = launchCommand(path);
    command.insert(command.end(), args.begin(), args.end());
    // These pointers lead into the strings of command, so command must stay alive and unchanged
    // until posix_spawn has returned.
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // O_TRUNC gives every run a fresh error file, so a message from an earlier run in the same
    // test cannot satisfy a check on a later one.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, which is why spawnError and not errno goes to
    // strerror. It takes argv[0] as a path and does no PATH search.
    const int spawnError = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ToolRun run;
    if (spawnError != 0) {
        ADD_FAILURE() << "cannot start " << path << ": " << std::strerror(spawnError);
        return run;
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal keeps the initial -1, which no real exit status (0 to 255) can
    // equal.
    if (WIFEXITED(wstatus))
        run.status = WEXITSTATUS(wstatus);
    run.errors = readFileBytes(errorsFile).value_or("");
    return run;
}

std::vector<VornakilRecord> decodeFile(const std::string& bytes) {
    std::vector<VornakilRecord> records;
    // The division rounds down, so an incomplete record at the end is dropped silently. Tests that
    // care about the exact length compare the byte count themselves.
    for (size_t slot = 0; slot < bytes.size() / recordSize; ++slot)
        records.push_back(recordInSlot(bytes, static_cast<int>(slot)));
    return records;
}

// A whole 26-byte field: the length, the value, old bytes kept behind it, zeros after.
std::string expectedField(std::string_view value, std::string_view tail = "") {
    // The length byte counts the value alone, which is what puts the tail outside the string.
    // "Vane" with its 19-character tail gives a 4, then 23 characters, then two zeros to reach 26
    // bytes.
    std::string field(1, static_cast<char>(value.size()));
    field += value;
    field += tail;
    field.resize(shortStringCapacity + 1, '\0');
    return field;
}

// The text members are views and own nothing, so whatever they point at must live as long as the
// table.
struct GoldenSlot {
    std::string_view name;
    std::string_view ship;
    int16_t location, fighters, shields, corbomite, destination;
    int16_t grudge1, grudge2, grudge3, attitude;
    std::string_view nameTail = ""; // old characters stored behind the name
};

// Code page 437: 0x80 Ç, 0xE1 ß, 0xC9 0xCD 0xBB ╔═╗; 0xB0 0xB1 0xB2 ░▒▓, 0x81 ü, 0xDB █.
const std::string cp437Name = "\x80"s + "elik Stra\xE1"s + "e \xC9\xCD\xBB"s;
// Both strings must stay defined above the golden table, which keeps views of them: objects in one
// file are initialised in order of definition. In the name, the literal breaks after \x80 and \xE1
// because the letter e that follows would be read as another hex digit.
const std::string cp437Ship = "\xB0\xB1\xB2 Gr\x81"s + "n \xDB"s;

// Per slot, from slot 0.
const GoldenSlot golden[] = {
    {"Slot zero, never shown", "Keeper's reserve", 1, 1111, 2222, 3333, 4444, 1, 2, 3, 1},
    {"Captain Zebulon Marsh", "The Iron Gannet", 412, 1500, 2400, 30, 87, 3, -15, 12, 0},
    {"Orrin Blackwell", "Dustrunner", 17, 250, 400, 5, 903, 7, 18, 24, 1},
    {"Sable Veyra", "Widow's Lantern", 650, 4000, 5200, 120, 651, -15, -20, -11, 2},
    {"Grand Admiral Tessaly", "Leviathan", 999, 32767, 32767, 32767, 1, 2, -20, 32767, 3},
    {"Mirren Ash", "Backwash", -1, -32768, -1, -500, -32768, -32768, -1, 0, 4},
    {cp437Name, cp437Ship, 333, 800, 900, 45, 334, -12, 5, -13, 5},
    {"Hobb Quillon", "Snare of Ketch", 88, 60, 75, 0, 88, 9, 9, -14, 6},
    {"Ilsa Dunmore", "Bastion", 201, 9000, 12000, 800, 201, -18, 21, -19, 7},
    {"Kestrel Ombrane of Vey", "", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {"Vantablack Corsair Regent", "The Unending Nightfall II", 777, 12345, 23456, 999, 778, 22, -16,
     4, 1},
    {"Vane", "Brigand", 45, 300, 300, 10, 46, 2, -17, 15, 4, "saly Moorcroft-Vane"},
    {"Nix Halloran", "Odd Duck", 540, 100, 100, 1, 541, 1, -10, -11, 9},
};
// This can be a compile-time constant although the table is not, since std::size needs only the
// array's type.
constexpr size_t goldenSlots = std::size(golden);

class MakeSampleTest : public testing::Test {
  protected:
    // Must be declared before errorsFile, whose initialiser calls dir.file; members are
    // initialised in declaration order.
    ScratchDir dir;
    std::string errorsFile = dir.file("stderr.txt");

    ToolRun run(const std::vector<std::string>& args) { return runMakeSample(args, errorsFile); }

    // The output path has to be the last argument, because that is the file read back. A failed
    // run is recorded but does not stop the test, as ASSERT macros cannot be used in a function
    // that returns a value; an unreadable file comes back as an empty string.
    std::string makeFile(const std::vector<std::string>& args) {
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 0) << r.errors;
        return readFileBytes(args.back()).value_or("");
    }
};

TEST_F(MakeSampleTest, SampleMatchesTheGoldenDescription) {
    const std::string bytes = makeFile({dir.file("VORNAKIL.DAT")});
    ASSERT_EQ(bytes.size(), 13u * recordSize);
    const std::vector<VornakilRecord> records = decodeFile(bytes);
    ASSERT_EQ(records.size(), goldenSlots);
    for (size_t slot = 0; slot < goldenSlots; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        const GoldenSlot& g = golden[slot];
        const VornakilRecord& r = records[slot];
        // Comparing the whole field, not just the string value, also pins the bytes behind the
        // name.
        EXPECT_EQ(fieldBytes(r.name), expectedField(g.name, g.nameTail));
        EXPECT_EQ(fieldBytes(r.ship), expectedField(g.ship));
        EXPECT_EQ(r.location, g.location);
        EXPECT_EQ(r.fighters, g.fighters);
        EXPECT_EQ(r.shields, g.shields);
        EXPECT_EQ(r.corbomite, g.corbomite);
        EXPECT_EQ(r.destination, g.destination);
        EXPECT_EQ(r.grudge1, g.grudge1);
        EXPECT_EQ(r.grudge2, g.grudge2);
        EXPECT_EQ(r.grudge3, g.grudge3);
        EXPECT_EQ(r.attitude, g.attitude);
    }
}

// What the sample is for, read from the file itself: each thing the screens can show is
// in some raider slot.
TEST_F(MakeSampleTest, RaidersShowWhatTheScreensCanShow) {
    const std::vector<VornakilRecord> records = decodeFile(makeFile({dir.file("sample.dat")}));
    ASSERT_GE(records.size(), 2u);
    std::set<int> attitudes, numbers;
    bool unused = false, player = false, corporation = false, highName = false;
    bool fullName = false, keptTail = false;
    // Starts at 1 so that a feature present only in slot 0 does not count.
    for (size_t slot = 1; slot < records.size(); ++slot) {
        const VornakilRecord& r = records[slot];
        attitudes.insert(r.attitude);
        unused = unused || r.location == 0;
        // Attitude is left out, so an attitude of -1 cannot stand in for a -1 in one of these
        // fields.
        for (int16_t v : {r.location, r.fighters, r.shields, r.corbomite, r.destination, r.grudge1,
                          r.grudge2, r.grudge3})
            numbers.insert(v);
        for (int16_t g : {r.grudge1, r.grudge2, r.grudge3}) {
            player = player || g > 0;
            // Only -11 to -20 counts here: grudges of 1, -10 and -11 set player through the 1 and
            // corporation through the -11, while -10 sets neither.
            corporation = corporation || (g <= -11 && g >= -20);
        }
        const std::string_view name = shortStringValue(r.name);
        // The cast is needed where char is signed: there a byte such as 0x80 is negative and would
        // never compare as 0x80 or more.
        highName = highName || std::any_of(name.begin(), name.end(),
                                           [](char c) { return static_cast<uint8_t>(c) >= 0x80; });
        fullName = fullName || name.size() == shortStringCapacity;
        // Skips the length byte and the value, so for "Vane" the search starts at byte 5. A name
        // of full length leaves nothing to search.
        const uint8_t* tailStart = r.name.bytes + 1 + name.size();
        keptTail = keptTail ||
                   std::any_of(tailStart, std::end(r.name.bytes), [](uint8_t b) { return b != 0; });
    }
    for (int code = 0; code <= 7; ++code)
        EXPECT_TRUE(attitudes.count(code)) << "attitude " << code;
    EXPECT_TRUE(attitudes.count(9) || attitudes.count(-1)) << "an attitude outside 0 to 7";
    for (int v : {32767, -32768, -1, -15, -20})
        EXPECT_TRUE(numbers.count(v)) << v;
    EXPECT_TRUE(unused);
    EXPECT_TRUE(player);
    EXPECT_TRUE(corporation);
    EXPECT_TRUE(highName);
    EXPECT_TRUE(fullName);
    EXPECT_TRUE(keptTail);
}

class MakeSampleRecordsTest : public MakeSampleTest, public testing::WithParamInterface<int> {};

// Slot 0 as in the sample; every other slot a used raider naming its own slot.
TEST_P(MakeSampleRecordsTest, WritesThatManyRecords) {
    const int count = GetParam();
    const std::string bytes = makeFile({"--records", std::to_string(count), dir.file("big.dat")});
    ASSERT_EQ(bytes.size(), static_cast<size_t>(count) * recordSize);
    const std::vector<VornakilRecord> records = decodeFile(bytes);
    if (count > 0) {
        EXPECT_EQ(shortStringValue(records[0].name), golden[0].name);
    }
    for (int slot = 1; slot < count; ++slot) {
        const VornakilRecord& r = records[static_cast<size_t>(slot)];
        // ASSERT stops at the first wrong slot instead of reporting up to 40000 of them.
        ASSERT_EQ(shortStringValue(r.name), "Raider " + std::to_string(slot));
        ASSERT_NE(r.location, 0) << "slot " << slot;
        ASSERT_TRUE(r.attitude >= 0 && r.attitude <= 7) << "slot " << slot;
    }
}

// 0 gives an empty file and 1 a file with slot 0 alone. With 40000 the slot numbers run past
// 32767, the largest value an int16_t holds.
INSTANTIATE_TEST_SUITE_P(Counts, MakeSampleRecordsTest, testing::Values(0, 1, 2, 13, 32767, 40000),
                         [](const testing::TestParamInfo<int>& row) {
                             return std::to_string(row.param) + "Records";
                         });

TEST_F(MakeSampleTest, BigFilesAreTheSameEveryTime) {
    const std::string first = makeFile({"--records", "40000", dir.file("first.dat")});
    const std::string second = makeFile({"--records", "40000", dir.file("second.dat")});
    // Checked first, because two failed runs would both yield empty strings and compare equal.
    ASSERT_EQ(first.size(), 40000u * recordSize);
    // A plain true or false keeps a mismatch from printing both files in full.
    EXPECT_TRUE(first == second);
}

// make is a bare function pointer, so the lambdas in the table cannot capture and are handed the
// directory and path instead.
struct ExistingCase {
    const char* name;
    void (*make)(const ScratchDir& dir, const std::string& path);
};

const ExistingCase existingCases[] = {
    {"RegularFile",
     [](const ScratchDir&, const std::string& path) { writeFileBytes(path, "keeper's own"); }},
    {"EmptyFile", [](const ScratchDir&, const std::string& path) { writeFileBytes(path, ""); }},
    {"Directory", [](const ScratchDir&, const std::string& path) { fs::create_directory(path); }},
    // A link is not followed, not even to where nothing is yet.
    {"DanglingLink", [](const ScratchDir& dir,
                        const std::string& path) { fs::create_symlink(dir.file("target"), path); }},
    {"LinkToFile",
     [](const ScratchDir& dir, const std::string& path) {
         writeFileBytes(dir.file("target"), "keeper's own");
         fs::create_symlink(dir.file("target"), path);
     }},
};

// GoogleTest finds this by argument lookup and prints the name in place of the object's raw bytes.
void PrintTo(const ExistingCase& c, std::ostream* out) {
    *out << c.name;
}

class MakeSampleExistingTest : public MakeSampleTest,
                               public testing::WithParamInterface<ExistingCase> {};

// Whatever lies at the path stays exactly as it was, in both modes.
TEST_P(MakeSampleExistingTest, RefusesToOverwrite) {
    const std::string path = dir.file("VORNAKIL.DAT");
    GetParam().make(dir, path);
    // Takes a snapshot of names with contents. The error file is excluded since each run rewrites
    // it. A file created through the dangling link would appear as a new entry called target.
    const auto listing = [&] {
        std::set<std::string> entries;
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path))
            if (e.path().filename() != "stderr.txt")
                entries.insert(e.path().filename().string() + " " +
                               readFileBytes(e.path().string()).value_or("(not a file)"));
        return entries;
    };
    const auto before = listing();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{path}, std::vector<std::string>{"--records", "3", path}}) {
        const ToolRun r = run(args);
        EXPECT_NE(r.status, 0);
        // Needed beside the check above, since -1 is also nonzero and a crash would otherwise pass
        // as a refusal.
        EXPECT_NE(r.status, -1) << "ended by a signal";
        EXPECT_NE(r.errors.find(path), std::string::npos) << r.errors;
        EXPECT_NE(r.errors.find("already exists"), std::string::npos) << r.errors;
        EXPECT_EQ(listing(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, MakeSampleExistingTest, testing::ValuesIn(existingCases),
                         [](const testing::TestParamInfo<ExistingCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(MakeSampleTest, ReportsAPathItCannotCreate) {
    const std::string path = dir.file("missing-dir/VORNAKIL.DAT");
    const ToolRun r = run({path});
    // Failure to create the file is status 1, kept distinct from the 2 that a wrong command line
    // gives.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.errors.find("cannot create " + path), std::string::npos) << r.errors;
    EXPECT_FALSE(fs::exists(dir.file("missing-dir")));
}

// A wrong command line writes nothing and says how to call the tool.
TEST_F(MakeSampleTest, RejectsWrongCommandLines) {
    const std::string path = dir.file("out.dat");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--records", path},
        {"--records", "5"},
        {"--records", "-1", path},
        {"--records", "12x", path},
        {"--records", "", path},
        {"--records", "1000001", path},
        {"--records", "99999999999", path},
        {"--count", "5", path},
        {path, path},
        {"--help"},
    };
    for (const std::vector<std::string>& args : cases) {
        // The brackets make an empty argument visible in the trace, as [].
        std::string shown;
        for (const std::string& a : args)
            shown += " [" + a + "]";
        SCOPED_TRACE("arguments:" + shown);
        const ToolRun r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.errors.find("usage: make_sample"), std::string::npos) << r.errors;
        // All cases share one path, so a file left by one case makes the later ones fail too; the
        // first failure is the one to look at.
        EXPECT_FALSE(fs::exists(path));
    }
}

} // namespace
