/*
 * Checks on real files how the record file is found, opened, read, written and closed, and how a
 * failure ends the run. A typical test writes patterned bytes, opens them with openDataFile, seeks
 * a slot, reads or writes, and then asks ioResult. Errors collect in one pending code outside the
 * file object, and ioResult both returns and clears it, so where it is called matters. The file is
 * looked up by name in the current directory, so the fixture moves the process into a scratch
 * directory and back. The permission tests also lower the process's own access rights.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data_file.h"
#include "raider_fixture.h"
#include "runtime_error_report.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Distinct bytes, so that a record read from the wrong place shows.
std::string patternedBytes(size_t size, uint8_t seed = 11) {
    // The factor is odd, so no value repeats within 256 bytes. Slot 0 starts with byte 11 and slot
    // 1 with 41, since 70 * 37 + 11 = 2601, which is 41 modulo 256.
    std::string b(size, '\0');
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<char>(i * 37 + seed);
    return b;
}

// A directory is listed in no fixed order; the set makes two listings comparable.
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
        // Drops an error that an earlier test left pending.
        ioResult();
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path;
        previous = fs::current_path();
        fs::current_path(dir);
    }
    // A failed assertion can leave the file open, so it is closed here. The error is cleared after
    // that, and the directory is left before scratch is destroyed.
    void TearDown() override {
        if (file.isOpen)
            closeDataFile(file);
        ioResult();
        fs::current_path(previous);
    }

    ScratchDir scratch;
    fs::path dir;
    fs::path previous;
    VornakilFile file;
};

using DataFileDeathTest = DataFileTest;

TEST_F(DataFileTest, FileSizesGiveCountsAndReadsOfSlot1) {
    struct Case {
        size_t size;
        int32_t count;
        uint16_t readError;
    };
    // Only whole records count. With 139 bytes slot 1 is one byte short, so the count is 1 and the
    // read fails; with 150 the ten spare bytes change neither the count nor the read.
    const Case cases[] = {
        {0, 0, ioShortRead}, {70, 1, ioShortRead}, {139, 1, ioShortRead}, {140, 2, 0}, {150, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string contents = patternedBytes(c.size);
        writeFileBytes("VORNAKIL.DAT", contents);
        openDataFile(file, FileAccess::readWrite);
        ASSERT_EQ(ioResult(), 0);

        VornakilRecord r;
        // A recognisable value, so that the comparison after a failed read would notice a partly
        // filled record.
        r.location = 4321;
        const std::string before = recordBytes(r);
        // A slot beyond the end can be sought; the shortage is recorded by the read.
        seekSlot(file, 1);
        EXPECT_EQ(recordCount(file), c.count); // and leaves the position at slot 1
        readRecord(file, r);
        EXPECT_EQ(ioResult(), c.readError);
        if (c.readError == 0)
            EXPECT_EQ(recordBytes(r), contents.substr(70, 70));
        else
            EXPECT_EQ(recordBytes(r), before) << "a failed read leaves the record as it was";

        // The same file object and file name serve the next case, so the file is closed first.
        // Opening it for writing must not have changed its bytes.
        closeDataFile(file);
        EXPECT_EQ(ioResult(), 0);
        EXPECT_EQ(readFileBytes("VORNAKIL.DAT").value_or(""), contents);
    }
}

TEST_F(DataFileTest, OperationsOnAClosedFileRecordNotOpen) {
    VornakilRecord r;
    closeDataFile(file);
    EXPECT_EQ(ioResult(), ioNotOpen);
    // The count is 0 here as for an empty file; only the pending error tells the two apart.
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

TEST_F(DataFileTest, ASuccessKeepsTheErrorAndAFailureReplacesIt) {
    writeFileBytes("VORNAKIL.DAT", patternedBytes(140));
    openDataFile(file, FileAccess::readWrite);
    ASSERT_EQ(ioResult(), 0);
    VornakilRecord r;
    // 140 bytes hold slots 0 and 1, so slot 2 starts at the end and its read falls short. The
    // successful calls that follow must not wipe that error out.
    seekSlot(file, 2);
    readRecord(file, r);
    seekSlot(file, 1);
    readRecord(file, r);
    EXPECT_EQ(recordCount(file), 2);
    closeDataFile(file);
    EXPECT_EQ(ioResult(), ioShortRead);

    // The file is closed by now, so each of the three calls fails, and the one ioResult after them
    // gives their common error.
    seekSlot(file, 1);
    readRecord(file, r);
    closeDataFile(file);
    EXPECT_EQ(ioResult(), ioNotOpen);
}

TEST_F(DataFileTest, SystemErrorsArePassedOn) {
    // The codes are the system's errno values, unchanged. A missing file is an error and is not
    // created.
    openDataFile(file, FileAccess::readOnly);
    EXPECT_EQ(ioResult(), ENOENT);
    EXPECT_FALSE(file.isOpen);

    writeFileBytes("VORNAKIL.DAT", patternedBytes(140));
    openDataFile(file, FileAccess::readOnly);
    ASSERT_EQ(ioResult(), 0);
    // A negative slot means a negative file offset, which the system refuses. The file stays open
    // and can still be used.
    seekSlot(file, -1);
    EXPECT_EQ(ioResult(), EINVAL);
    seekSlot(file, 1);
    writeRecord(file, VornakilRecord{});
    EXPECT_EQ(ioResult(), EBADF) << "the file was opened for reading only";
    EXPECT_EQ(readFileBytes("VORNAKIL.DAT").value_or(""), patternedBytes(140));
}

TEST_F(DataFileTest, WriteBackKeepsTheNamesTailAndTheRestOfTheFile) {
    std::string contents = patternedBytes(150);
    // The name is a length byte at 70 followed by its characters from 71. The old name has 20
    // characters and the new one 16, so bytes 87 to 90 still hold "QRST" after the write.
    const std::string oldName = "ABCDEFGHIJKLMNOPQRST";
    contents[70] = static_cast<char>(oldName.size());
    std::copy(oldName.begin(), oldName.end(), contents.begin() + 71);
    writeFileBytes("VORNAKIL.DAT", contents);

    openDataFile(file, FileAccess::readWrite);
    VornakilRecord r;
    seekSlot(file, 1);
    readRecord(file, r);
    assignShortString(r.name, "Kaldo The Hunter");
    r.grudge1 = -15;
    // The read has moved the position past slot 1; without this seek the record would be written
    // to slot 2.
    seekSlot(file, 1);
    writeRecord(file, r);
    ASSERT_EQ(ioResult(), 0);
    // Slot 2 has only ten of its 70 bytes, so a short read proves where the write left the
    // position.
    readRecord(file, r);
    EXPECT_EQ(ioResult(), ioShortRead) << "the write moves the position on to slot 2";

    VornakilRecord back;
    seekSlot(file, 1);
    readRecord(file, back);
    EXPECT_EQ(shortStringValue(back.name), "Kaldo The Hunter");
    closeDataFile(file);
    ASSERT_EQ(ioResult(), 0);

    // The expected file is built by hand from the old contents, without going through the record
    // type, so a shifted field or a cleared name tail shows.
    std::string expected = contents;
    const std::string newName = "Kaldo The Hunter";
    expected[70] = static_cast<char>(newName.size());
    std::copy(newName.begin(), newName.end(), expected.begin() + 71);
    // -15 is 0xFFF1 in 16 bits, stored low byte first, 62 bytes into the record.
    expected[70 + 62] = '\xF1';
    expected[70 + 63] = '\xFF';
    EXPECT_EQ(readFileBytes("VORNAKIL.DAT").value_or(""),
              expected); // "QRST" and the rest stay behind the name
}

TEST_F(DataFileTest, NameLookupFindsOnlyRegularFilesMatchingWithoutCase) {
    enum class Kind { regularFile, directory, fifo, danglingLink, linkToFile, linkToDevice };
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
    // The names are tried in order: the exact one, then all upper case, then any other spelling in
    // byte order, where capitals come before small letters. The record count tells which file was
    // opened: "Vornakil.dat" with 2 records wins over "vornakil.dat" with 1.
    const Case cases[] = {
        {"exact name", {{"vornakil.DAT", Kind::regularFile, 1}}, 1},
        {"upper case", {{"VORNAKIL.DAT", Kind::regularFile, 2}}, 2},
        {"mixed case", {{"Vornakil.Dat", Kind::regularFile, 3}}, 3},
        {"exact name first",
         {{"VORNAKIL.DAT", Kind::regularFile, 2}, {"vornakil.DAT", Kind::regularFile, 1}},
         1},
        {"upper case next",
         {{"vornakil.dat", Kind::regularFile, 1},
          {"VORNAKIL.DAT", Kind::regularFile, 2},
          {"Vornakil.dat", Kind::regularFile, 3}},
         2},
        {"then byte order",
         {{"vornakil.dat", Kind::regularFile, 1}, {"Vornakil.dat", Kind::regularFile, 2}},
         2},
        {"none", {}, 0},
        {"near misses",
         {{"vornakil.DAT.bak", Kind::regularFile, 1},
          {"vornakil.DA", Kind::regularFile, 1},
          {"xvornakil.DAT", Kind::regularFile, 1}},
         0},
        {"a directory", {{"VORNAKIL.DAT", Kind::directory}}, 0},
        {"a FIFO, which must not block", {{"vornakil.DAT", Kind::fifo}}, 0},
        {"a dangling link", {{"vornakil.DAT", Kind::danglingLink}}, 0},
        {"a link to a device", {{"VORNAKIL.DAT", Kind::linkToDevice}}, 0},
        {"a link to a regular file", {{"VORNAKIL.DAT", Kind::linkToFile, 2}}, 2},
        // What is no regular file is passed over, and the search goes on past it.
        {"a directory before the upper case name",
         {{"vornakil.DAT", Kind::directory}, {"VORNAKIL.DAT", Kind::regularFile, 2}},
         2},
        {"a dangling link before the upper case name",
         {{"vornakil.DAT", Kind::danglingLink}, {"VORNAKIL.DAT", Kind::regularFile, 2}},
         2},
        {"a FIFO before the upper case name",
         {{"vornakil.DAT", Kind::fifo}, {"VORNAKIL.DAT", Kind::regularFile, 2}},
         2},
        {"a directory of the upper case name before the listing",
         {{"VORNAKIL.DAT", Kind::directory}, {"vornakil.dat", Kind::regularFile, 3}},
         3},
        {"a directory first in byte order in the listing",
         {{"Vornakil.DAT", Kind::directory}, {"vornakil.dat", Kind::regularFile, 3}},
         3},
        {"neither fixed name a file, a link to a device listed first",
         {{"vornakil.DAT", Kind::danglingLink},
          {"VORNAKIL.DAT", Kind::linkToDevice},
          {"VORNAKIL.dat", Kind::fifo},
          {"Vornakil.Dat", Kind::regularFile, 1}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(dir);
        // Each case has a directory named after its index in the array, so no entry of one case is
        // seen by another. The loop variable must stay a reference for the subtraction to give
        // that index.
        const fs::path caseDir = dir / std::to_string(&c - cases);
        fs::create_directory(caseDir);
        fs::current_path(caseDir);
        for (const Entry& e : c.entries) {
            switch (e.kind) {
            case Kind::regularFile:
                writeFileBytes(e.name, patternedBytes(static_cast<size_t>(e.records) * recordSize));
                break;
            case Kind::directory:
                fs::create_directory(e.name);
                break;
            case Kind::fifo:
                // The FIFO has no writer, so an ordinary blocking open for reading would hang the
                // test here.
                ASSERT_EQ(mkfifo(e.name.c_str(), 0644), 0);
                break;
            case Kind::danglingLink:
                fs::create_symlink("missing.bin", e.name);
                break;
            case Kind::linkToFile:
                // The target lies outside the case's directory, so the lookup finds only the link
                // there.
                writeFileBytes("../target.bin",
                               patternedBytes(static_cast<size_t>(e.records) * recordSize));
                fs::create_symlink("../target.bin", e.name);
                break;
            case Kind::linkToDevice:
                fs::create_symlink("/dev/zero", e.name);
                break;
            }
        }
        // Taken before the first open. An open that created files would add one here, even through
        // the dangling link, whose target lies in this same directory.
        const std::set<std::string> entries = directoryEntries();
        for (const FileAccess access : {FileAccess::readOnly, FileAccess::readWrite}) {
            openDataFile(file, access);
            // Entries of the wrong kind give the same error as an empty directory.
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
    // Only the id used for file access changes, and with it root's power to override permissions
    // goes. The effective user id stays 0, so the destructor can still tell that it has something
    // to undo. For any other user both do nothing.
    OrdinaryUserFileAccess() {
        if (geteuid() == 0)
            setfsuid(65534);
    }
    ~OrdinaryUserFileAccess() {
        if (geteuid() == 0)
            setfsuid(0);
    }
};

// Without the right to list the directory the file is still found by its name.
TEST_F(DataFileTest, ADirectoryThatCanBeSearchedButNotListedStillGivesUpTheFile) {
    const std::string contents = patternedBytes(140);
    writeFileBytes("VORNAKIL.DAT", contents);
    // Set explicitly because the umask may have removed bits at creation. When the tests run as
    // root the file is then opened as a stranger's, so the bits for others must allow reading and
    // writing.
    ASSERT_EQ(chmod("VORNAKIL.DAT", 0666), 0);
    ASSERT_EQ(chmod(".", 0711), 0);
    // Comes after the file is written and the modes are set, since those steps need the owner's
    // rights.
    OrdinaryUserFileAccess asUser;

    for (const FileAccess access : {FileAccess::readOnly, FileAccess::readWrite}) {
        openDataFile(file, access);
        ASSERT_EQ(ioResult(), 0);
        VornakilRecord r;
        seekSlot(file, 1);
        readRecord(file, r);
        EXPECT_EQ(ioResult(), 0);
        EXPECT_EQ(recordBytes(r), contents.substr(70));
        closeDataFile(file);
        EXPECT_EQ(ioResult(), 0);
    }
}

// Tries to open the directory and does not look at the mode bits, because root may list it
// whatever they say.
bool canList(const char* path) {
    DIR* d = opendir(path);
    if (d != nullptr)
        closedir(d);
    return d != nullptr;
}

// Where the directory cannot be listed, the names a file is most likely stored under are
// tried: the exact one, all upper case and all lower case. Any other spelling is lost.
TEST_F(DataFileTest, ADirectoryThatCannotBeListedGivesUpTheUsualSpellings) {
    struct Case {
        const char* name;
        bool found;
    };
    // The last spelling can only be found by listing. The error is then EACCES and not ENOENT: the
    // listing was refused, so the file is not known to be missing.
    const Case cases[] = {
        {"vornakil.DAT", true},
        {"VORNAKIL.DAT", true},
        {"vornakil.dat", true},
        {"Vornakil.Dat", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path caseDir = dir / std::to_string(&c - cases);
        fs::create_directory(caseDir);
        fs::current_path(caseDir);
        writeFileBytes(c.name, patternedBytes(140));
        ASSERT_EQ(chmod(c.name, 0666), 0);
        // Write and search, no read: not even the owner may list it.
        ASSERT_EQ(chmod(".", 0311), 0);
        {
            // The inner block ends the lowered access before the mode is changed back, which only
            // the owner or root may do.
            OrdinaryUserFileAccess asUser;
            EXPECT_FALSE(canList(".")) << "the directory can still be listed";
            for (const FileAccess access : {FileAccess::readOnly, FileAccess::readWrite}) {
                openDataFile(file, access);
                EXPECT_EQ(ioResult(), c.found ? 0 : EACCES);
                EXPECT_EQ(file.isOpen, c.found);
                if (file.isOpen) {
                    EXPECT_EQ(recordCount(file), 2);
                    closeDataFile(file);
                }
            }
        }
        // Makes the directory listable again before the test moves on.
        ASSERT_EQ(chmod(".", 0755), 0);
        fs::current_path(dir);
    }
}

TEST_F(DataFileTest, AReadOnlyFileOpensForReadingButNotForWriting) {
    const std::string contents = patternedBytes(140);
    writeFileBytes("VORNAKIL.DAT", contents);
    // The directory keeps its ordinary rights, so only the file's own mode can refuse the second
    // open. Root would pass it regardless, hence the lowered access below.
    ASSERT_EQ(chmod("VORNAKIL.DAT", 0444), 0);
    ASSERT_EQ(chmod(".", 0755), 0);
    OrdinaryUserFileAccess asUser;

    openDataFile(file, FileAccess::readOnly);
    ASSERT_EQ(ioResult(), 0);
    VornakilRecord r;
    seekSlot(file, 1);
    readRecord(file, r);
    EXPECT_EQ(ioResult(), 0);
    EXPECT_EQ(recordBytes(r), contents.substr(70));
    closeDataFile(file);

    // Asking for write access fails outright; there is no quiet fall back to reading only.
    openDataFile(file, FileAccess::readWrite);
    EXPECT_EQ(ioResult(), EACCES);
    EXPECT_FALSE(file.isOpen);
}

TEST(RuntimeErrorLine, ShowsTheErrorAndTheLocation) {
    struct Case {
        uint16_t error;
        CodeLocation at;
        const char* line;
    };
    // The error number is decimal with at least three digits, so 5 becomes 005 while 65535 keeps
    // its five. Both halves of the location are four hexadecimal digits in capitals.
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

TEST_F(DataFileDeathTest, CheckIoEndsTheRunWithTheReport) {
    checkIo({0x0001, 0x0002}); // nothing pending: returns

    // One byte short of two records, so the read of slot 1 leaves ioShortRead pending, the 100
    // that is expected both in the report and as the exit code.
    writeFileBytes("VORNAKIL.DAT", patternedBytes(139));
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
    // The exit took place in a child process, so the error is still pending in this one and has to
    // be taken here.
    EXPECT_EQ(ioResult(), ioShortRead);
}

} // namespace
