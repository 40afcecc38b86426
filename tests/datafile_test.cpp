/*
 * Runs the data file functions on real files in a temporary directory and checks the bytes, the
 * position and the pending error they leave. Most tests write a file of patterned bytes, open it,
 * seek to a slot, read or write a record and then ask ioResult, which returns the pending error
 * and clears it. The file is looked up in the current directory, so the fixture changes that for
 * the whole process and restores it afterwards. The last tests cover the runtime error line and
 * the exit that checkIo makes when an error is pending.
 */
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "datafile.h"
#include "runtime_error.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Distinct bytes, so that a record read from the wrong place shows.
Bytes patternedBytes(size_t size, uint8_t seed = 11) {
    // As 37 is odd, the bytes repeat only after 256 positions. Slot 0 starts with 11 and slot 1,
    // at byte 70, with 70 * 37 + 11 = 2601, stored as 41.
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<uint8_t>(i * 37 + seed);
    return b;
}

// The stream closes on return, so the bytes are in the file before a test opens it. Empty contents
// still create a file, of size 0.
void writeFile(const std::string& name, const Bytes& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Comparing records in their stored form covers every encoded byte, name tails included, and lets
// a record be held against a slice of the file.
Bytes encoded(const VornakilRecord& r) {
    uint8_t bytes[recordSize];
    encodeRecord(r, bytes);
    return Bytes(bytes, bytes + recordSize);
}

// A set, because the order in which a directory lists its entries is not fixed.
std::set<std::string> directoryEntries() {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator("."))
        names.insert(e.path().filename().string());
    return names;
}

// Each test runs in a fresh empty directory of its own, with no error pending.
class DataFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // The pending error outlives a single test, so one left behind would be taken for this
        // test's own.
        ioResult();
        // mkdtemp writes the chosen name over the X characters, so the pattern must be an array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/datafile-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        previous = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        // Closing a file that is not open would itself record an error.
        if (file.isOpen)
            closeDataFile(file);
        ioResult();
        // The process leaves the directory before it is removed; otherwise the next test would
        // start in one that no longer exists.
        fs::current_path(previous);
        fs::remove_all(dir);
    }

    fs::path dir;
    fs::path previous;
    VornakilFile file;
};

using DataFileDeathTest = DataFileTest;

TEST_F(DataFileTest, fileSizesGiveCountsAndReadsOfSlot1) {
    struct Case {
        size_t size;
        int32_t count;
        uint16_t readError;
    };
    // Only whole records of 70 bytes count: 139 bytes hold one and leave slot 1 a byte short, 140
    // hold exactly two, and the last 10 of 150 are ignored. Seeking to slot 1 of an empty file is
    // no error; the read reports it.
    const Case cases[] = {
        {0, 0, ioShortRead}, {70, 1, ioShortRead}, {139, 1, ioShortRead}, {140, 2, 0}, {150, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes contents = patternedBytes(c.size);
        writeFile("VORNAKIL.DAT", contents);
        openDataFile(file, FileAccess::readWrite);
        ASSERT_EQ(ioResult(), 0);

        VornakilRecord r;
        // A value unlike the default, so that a failed read which reset the record would be
        // noticed.
        r.location = 4321;
        const Bytes before = encoded(r);
        seekSlot(file, 1);
        EXPECT_EQ(recordCount(file), c.count); // and leaves the position at slot 1
        readRecord(file, r);
        EXPECT_EQ(ioResult(), c.readError);
        if (c.readError == 0)
            EXPECT_EQ(encoded(r), Bytes(contents.begin() + 70, contents.begin() + 140));
        else
            EXPECT_EQ(encoded(r), before) << "a failed read leaves the record as it was";

        closeDataFile(file);
        EXPECT_EQ(ioResult(), 0);
        // Opening for writing without writing must not cut, pad or otherwise change the file.
        EXPECT_EQ(readFile("VORNAKIL.DAT"), contents);
    }
}

// The error is taken after each call, so each of the five operations has to record ioNotOpen
// itself.
TEST_F(DataFileTest, operationsOnAClosedFileRecordNotOpen) {
    VornakilRecord r;
    closeDataFile(file);
    EXPECT_EQ(ioResult(), ioNotOpen);
    EXPECT_EQ(recordCount(file), 0);
    EXPECT_EQ(ioResult(), ioNotOpen);
    seekSlot(file, 1);
    EXPECT_EQ(ioResult(), ioNotOpen);
    readRecord(file, r);
    EXPECT_EQ(ioResult(), ioNotOpen);
    writeRecord(file, r);
    EXPECT_EQ(ioResult(), ioNotOpen);
    EXPECT_EQ(ioResult(), 0) << "ioResult clears the error";
}

TEST_F(DataFileTest, aSuccessKeepsTheErrorAndAFailureReplacesIt) {
    writeFile("VORNAKIL.DAT", patternedBytes(140));
    openDataFile(file, FileAccess::readWrite);
    ASSERT_EQ(ioResult(), 0);
    VornakilRecord r;
    // Slot 2 starts at byte 140, the end of the file, so the read there comes up short. The seek,
    // read, count and close that follow all succeed and must leave that error pending.
    seekSlot(file, 2);
    readRecord(file, r);
    seekSlot(file, 1);
    readRecord(file, r);
    EXPECT_EQ(recordCount(file), 2);
    closeDataFile(file);
    EXPECT_EQ(ioResult(), ioShortRead);

    seekSlot(file, 1);
    readRecord(file, r);
    closeDataFile(file);
    EXPECT_EQ(ioResult(), ioNotOpen);
}

TEST_F(DataFileTest, systemErrorsArePassedOn) {
    openDataFile(file, FileAccess::readOnly);
    EXPECT_EQ(ioResult(), ENOENT);
    EXPECT_FALSE(file.isOpen);

    writeFile("VORNAKIL.DAT", patternedBytes(140));
    openDataFile(file, FileAccess::readOnly);
    ASSERT_EQ(ioResult(), 0);
    // A slot before the start of the file is refused with the system's own number.
    seekSlot(file, -1);
    EXPECT_EQ(ioResult(), EINVAL);
    // Seeks to a valid slot again, so that only the access mode can make the write fail. The error
    // must come from the write itself, not later from the close.
    seekSlot(file, 1);
    writeRecord(file, VornakilRecord{});
    EXPECT_EQ(ioResult(), EBADF) << "the file was opened for reading only";
    EXPECT_EQ(readFile("VORNAKIL.DAT"), patternedBytes(140));
}

TEST_F(DataFileTest, writeBackKeepsTheNamesTailAndTheRestOfTheFile) {
    // Two records and 10 bytes more, to show that writing slot 1 does not touch what lies behind
    // it.
    Bytes contents = patternedBytes(150);
    const std::string oldName = "ABCDEFGHIJKLMNOPQRST";
    // Slot 1 begins with the name: its length at byte 70, its text from byte 71.
    contents[70] = static_cast<uint8_t>(oldName.size());
    std::copy(oldName.begin(), oldName.end(), contents.begin() + 71);
    writeFile("VORNAKIL.DAT", contents);

    openDataFile(file, FileAccess::readWrite);
    VornakilRecord r;
    seekSlot(file, 1);
    readRecord(file, r);
    assignShortString(r.name, "Kaldo The Hunter");
    r.grudge1 = -15;
    // The read moved the position to slot 2; without this seek the record would be written at byte
    // 140 and slot 1 left unchanged.
    seekSlot(file, 1);
    writeRecord(file, r);
    ASSERT_EQ(ioResult(), 0);
    // Only 10 bytes remain from byte 140, too few for a record.
    readRecord(file, r);
    EXPECT_EQ(ioResult(), ioShortRead) << "the write moves the position on to slot 2";

    VornakilRecord back;
    seekSlot(file, 1);
    readRecord(file, back);
    EXPECT_EQ(shortStringValue(back.name), "Kaldo The Hunter");
    closeDataFile(file);
    ASSERT_EQ(ioResult(), 0);

    Bytes expected = contents;
    const std::string newName = "Kaldo The Hunter";
    // The new text covers bytes 71 to 86, so QRST at 87 to 90 stays. The grudge of -15 is 0xFFF1
    // in 16 bits, stored low byte first at offsets 62 and 63 of the record.
    expected[70] = static_cast<uint8_t>(newName.size());
    std::copy(newName.begin(), newName.end(), expected.begin() + 71);
    expected[70 + 62] = 0xF1;
    expected[70 + 63] = 0xFF;
    EXPECT_EQ(readFile("VORNAKIL.DAT"), expected); // "QRST" and the rest stay behind the name
}

TEST_F(DataFileTest, nameLookupFindsOnlyRegularFilesMatchingWithoutCase) {
    enum class Kind { file, directory, fifo, danglingLink, linkToFile, linkToDevice };
    struct Entry {
        std::string name;
        Kind kind;
        int records = 0; // a file of this many records tells which one was opened
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        int32_t count; // of the file opened, or 0 when none is
    };
    // The cases fix the order of choice: vornakil.DAT as written, then all capitals, then the
    // lowest in byte order. There V (0x56) comes before v (0x76), so Vornakil.dat beats
    // vornakil.dat.
    const Case cases[] = {
        {"exact name", {{"vornakil.DAT", Kind::file, 1}}, 1},
        {"upper case", {{"VORNAKIL.DAT", Kind::file, 2}}, 2},
        {"mixed case", {{"Vornakil.Dat", Kind::file, 3}}, 3},
        {"exact name first", {{"VORNAKIL.DAT", Kind::file, 2}, {"vornakil.DAT", Kind::file, 1}}, 1},
        {"upper case next",
         {{"vornakil.dat", Kind::file, 1},
          {"VORNAKIL.DAT", Kind::file, 2},
          {"Vornakil.dat", Kind::file, 3}},
         2},
        {"then byte order", {{"vornakil.dat", Kind::file, 1}, {"Vornakil.dat", Kind::file, 2}}, 2},
        {"none", {}, 0},
        {"near misses",
         {{"vornakil.DAT.bak", Kind::file, 1},
          {"vornakil.DA", Kind::file, 1},
          {"xvornakil.DAT", Kind::file, 1}},
         0},
        {"a directory", {{"VORNAKIL.DAT", Kind::directory}}, 0},
        {"a FIFO, which must not block", {{"vornakil.DAT", Kind::fifo}}, 0},
        {"a dangling link", {{"vornakil.DAT", Kind::danglingLink}}, 0},
        {"a link to a device", {{"VORNAKIL.DAT", Kind::linkToDevice}}, 0},
        {"a link to a regular file", {{"VORNAKIL.DAT", Kind::linkToFile, 2}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(dir);
        // The case's index names its directory, which works only because c is a reference into the
        // array.
        const fs::path caseDir = dir / std::to_string(&c - cases);
        fs::create_directory(caseDir);
        fs::current_path(caseDir);
        for (const Entry& e : c.entries) {
            switch (e.kind) {
            case Kind::file:
                writeFile(e.name, patternedBytes(static_cast<size_t>(e.records) * recordSize));
                break;
            case Kind::directory:
                fs::create_directory(e.name);
                break;
            // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so
            // a lookup that simply opened it would hang the test.
            case Kind::fifo:
                ASSERT_EQ(mkfifo(e.name.c_str(), 0644), 0);
                break;
            case Kind::danglingLink:
                fs::create_symlink("missing.bin", e.name);
                break;
            case Kind::linkToFile:
                // The target lies one directory up, so the link is the only entry in the case's
                // directory that can match.
                writeFile("../target.bin",
                          patternedBytes(static_cast<size_t>(e.records) * recordSize));
                fs::create_symlink("../target.bin", e.name);
                break;
            case Kind::linkToDevice:
                // The device opens and reads without error, so only a check of the file type can
                // turn it down.
                fs::create_symlink("/dev/zero", e.name);
                break;
            }
        }
        const std::set<std::string> entries = directoryEntries();
        // Both modes must find the same file, and opening for writing must not create a missing
        // one.
        for (const FileAccess access : {FileAccess::readOnly, FileAccess::readWrite}) {
            openDataFile(file, access);
            EXPECT_EQ(ioResult(), c.count != 0 ? 0 : ENOENT);
            EXPECT_EQ(file.isOpen, c.count != 0);
            if (file.isOpen) {
                EXPECT_EQ(recordCount(file), c.count);
                closeDataFile(file);
            }
        }
        EXPECT_EQ(directoryEntries(), entries) << "nothing is created";
    }
}

// Takes file permissions as an ordinary user would see them, also when the tests run as root.
struct OrdinaryUserFileAccess {
    // setfsuid changes only the identity used for file access. The effective user stays root, so
    // the destructor still sees 0 and may switch back.
    OrdinaryUserFileAccess() {
        if (geteuid() == 0)
            setfsuid(65534);
    }
    // Runs at the end of the test body, before TearDown, which needs the original rights to remove
    // the directory.
    ~OrdinaryUserFileAccess() {
        if (geteuid() == 0)
            setfsuid(0);
    }
};

// Without the right to list the directory the file is still found by its name.
TEST_F(DataFileTest, aDirectoryThatCanBeSearchedButNotListedStillGivesUpTheFile) {
    const Bytes contents = patternedBytes(140);
    writeFile("VORNAKIL.DAT", contents);
    ASSERT_EQ(chmod("VORNAKIL.DAT", 0666), 0);
    // mkdtemp gives access to the owner alone. Mode 0711 lets other users reach a file by name but
    // not list the directory.
    ASSERT_EQ(chmod(".", 0711), 0);
    // Comes after the chmod calls, which an ordinary user could not make on files owned by root.
    OrdinaryUserFileAccess asUser;

    for (const FileAccess access : {FileAccess::readOnly, FileAccess::readWrite}) {
        openDataFile(file, access);
        ASSERT_EQ(ioResult(), 0);
        VornakilRecord r;
        seekSlot(file, 1);
        readRecord(file, r);
        EXPECT_EQ(ioResult(), 0);
        EXPECT_EQ(encoded(r), Bytes(contents.begin() + 70, contents.end()));
        closeDataFile(file);
        EXPECT_EQ(ioResult(), 0);
    }
}

TEST_F(DataFileTest, aReadOnlyFileOpensForReadingButNotForWriting) {
    const Bytes contents = patternedBytes(140);
    writeFile("VORNAKIL.DAT", contents);
    ASSERT_EQ(chmod("VORNAKIL.DAT", 0444), 0);
    // The directory may be listed here, so a refusal can come only from the mode of the file.
    ASSERT_EQ(chmod(".", 0755), 0);
    OrdinaryUserFileAccess asUser;

    openDataFile(file, FileAccess::readOnly);
    ASSERT_EQ(ioResult(), 0);
    VornakilRecord r;
    seekSlot(file, 1);
    readRecord(file, r);
    EXPECT_EQ(ioResult(), 0);
    EXPECT_EQ(encoded(r), Bytes(contents.begin() + 70, contents.end()));
    closeDataFile(file);

    openDataFile(file, FileAccess::readWrite);
    // EACCES and not ENOENT: the file was found, and the refusal is passed on instead of being
    // reported as a missing file.
    EXPECT_EQ(ioResult(), EACCES);
    EXPECT_FALSE(file.isOpen);
}

TEST(RuntimeErrorLine, showsTheErrorAndTheLocation) {
    struct Case {
        uint16_t error;
        CodeLocation at;
        const char* line;
    };
    // The error is padded to three decimal digits but never cut, so 65535 prints in full. Both
    // halves of the location are four capital hexadecimal digits.
    const Case cases[] = {
        {100, {0x0001, 0x002A}, "Runtime error 100 at 0001:002A.\r\n"},
        {5, {0x0000, 0x0000}, "Runtime error 005 at 0000:0000.\r\n"},
        {2, {0xABCD, 0xEF09}, "Runtime error 002 at ABCD:EF09.\r\n"},
        {999, {0x0100, 0x00FF}, "Runtime error 999 at 0100:00FF.\r\n"},
        {65535, {0xFFFF, 0xFFFF}, "Runtime error 65535 at FFFF:FFFF.\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runtimeErrorLine(c.error, c.at), c.line);
}

// GoogleTest runs suites whose names end in DeathTest before the others. The 139 byte file makes
// the read of slot 1 one byte short, and that error becomes both the number in the report and the
// exit code.
TEST_F(DataFileDeathTest, checkIoEndsTheRunWithTheReport) {
    checkIo({0x0001, 0x0002}); // nothing pending: returns

    writeFile("VORNAKIL.DAT", patternedBytes(139));
    openDataFile(file, FileAccess::readWrite);
    seekSlot(file, 1);
    VornakilRecord r;
    readRecord(file, r);
    // The report goes to standard output; the death test sees standard error.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            checkIo({0x0001, 0x002A});
        },
        testing::ExitedWithCode(100), "^Runtime error 100 at 0001:002A\\.\r\n$");
    // The exit happened in a child process, so the error is still pending in this one.
    EXPECT_EQ(ioResult(), ioShortRead);
}

} // namespace
