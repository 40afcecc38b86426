// Both programs over a table of data files: sizes around the first two records, files
// beyond the 16-bit slot, and entries named VORNAKIL.DAT that are no regular file, cannot
// be read or written, or differ from the name in case. Each case ends with every entry of
// the directory compared to what it must hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "as_nobody.h"
#include "case_name.h"
#include "data_file.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "scratch_dir.h"
#include "viewer_rows.h"

namespace {

namespace fs = std::filesystem;

// Records named after their slots, cut or padded to `size` bytes with distinct bytes.
std::string fileOfSize(size_t size, const std::string& label = "Raider") {
    std::string bytes;
    // Whole records are added until the size is reached, and the last one is then cut. For 139
    // bytes, two records make 140 and lose one byte; for 150, three make 210 and leave a tail of
    // 10. Size 0 adds none.
    for (int slot = 0; bytes.size() < size; ++slot) {
        const std::string name = label + " " + std::to_string(slot);
        bytes += recordBytes({.name = name,
                              .ship = "Ship of " + name,
                              .location = 500,
                              .fighters = 8000,
                              .shields = 500,
                              .corbomite = 60,
                              .attitude = 3},
                             Tails::letters);
    }
    bytes.resize(size);
    return bytes;
}

std::string fileOfRecords(int records) {
    return fileOfSize(static_cast<size_t>(records) * recordSize);
}

// ---- The directory before and after ----

// What an entry is: a regular file's bytes, a link's target, or its kind.
using Entries = std::map<std::string, std::string>;

Entries entriesOf(const std::string& dir) {
    // Has to stay alive for the whole listing: one case leaves the directory with mode 0311, which
    // its owner may not list.
    const OwnerMayRead listable(dir);
    Entries entries;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename();
        // Looks at the entry itself and does not follow links, so a dangling link or one to
        // /dev/zero is recorded by its target's name and never opened. A file that cannot be read
        // gets the same fixed text in both snapshots and so compares equal.
        const fs::file_status st = fs::symlink_status(e.path());
        if (fs::is_symlink(st))
            entries[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (fs::is_regular_file(st))
            entries[name] = readFileBytes(e.path()).value_or("(unreadable)");
        else if (fs::is_directory(st))
            entries[name] = "directory";
        else
            entries[name] = "device, FIFO or socket";
    }
    return entries;
}

// Every entry as it was, except that the creator may have rewritten slot 1 of `rewritten`
// (a path relative to the scratch directory): only bytes 70 to 139 differ, and they hold
// the invincible raider.
testing::AssertionResult entriesAsBefore(const Entries& before, const Entries& after,
                                         const std::string& rewritten) {
    // With equal counts, finding each old name among the new ones is enough to prove that none was
    // added.
    if (before.size() != after.size())
        return testing::AssertionFailure() << "entries were added or removed";
    for (const auto& [name, was] : before) {
        const auto now = after.find(name);
        if (now == after.end())
            return testing::AssertionFailure() << name << " is gone";
        // Snapshot names start with "work/" or "elsewhere/", so an empty `rewritten` matches none
        // and holds every entry to its old content.
        if (name != rewritten) {
            if (now->second != was)
                return testing::AssertionFailure() << name << " changed";
            continue;
        }
        const std::string& bytes = now->second;
        // Has to come before the comparisons: compare throws when its start lies beyond the end,
        // and a file cut below 140 bytes would cause that.
        if (bytes.size() != was.size())
            return testing::AssertionFailure() << name << " changed its length";
        // A record is 70 bytes, so slot 1 covers bytes 70 to 139, and what is compared here is
        // slot 0 and everything from slot 2 on.
        if (bytes.compare(0, 70, was, 0, 70) != 0 ||
            bytes.compare(140, std::string::npos, was, 140) != 0)
            return testing::AssertionFailure() << name << " changed outside slot 1";
        // The name is stored behind its length byte: 0x10 for 16 characters, 17 bytes together.
        if (bytes.compare(70, 17, "\x10Kaldo The Hunter") != 0)
            return testing::AssertionFailure() << name << ": slot 1 holds no invincible raider";
    }
    return testing::AssertionSuccess();
}

// ---- The table ----

enum class CreatorEnd { written, notFound, linkRefused, shortFile };

struct FileCase {
    const char* what;
    std::function<void(const std::string& work, const std::string& elsewhere)> make;
    bool asNobody; // run as an ordinary user, since root may open any file
    CreatorEnd creator;
    std::string rewritten;       // the file the creator writes, under the scratch directory
    std::string viewerPage;      // the first page's record row and name row, or "" for not found
    std::string refusedRow = ""; // for linkRefused: row 11, naming the link not followed
};

// GoogleTest finds this by argument-dependent lookup; without it a failure would print the struct
// as raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.what;
}

auto regular(std::string name, std::string bytes, mode_t mode = 0644) {
    // Captures copies, because the table keeps the lambda long after the parameters are gone. A
    // failed ASSERT leaves only this lambda, but GoogleTest then skips the test body.
    return [name, bytes, mode](const std::string& work, const std::string&) {
        writeFileBytes(work + "/" + name, bytes);
        // The mode is set after the bytes are written, since a file of mode 0000 or 0444 could not
        // be filled by an ordinary user. chmod also ignores the umask.
        ASSERT_EQ(chmod((work + "/" + name).c_str(), mode), 0);
    };
}

// Joined with a line break just as the viewer tests join rows 8 and 10, so one comparison covers
// both.
std::string page(int slot, int total, const std::string& name) {
    return recordRow(slot, total) + "\n" + nameRow(name);
}

const std::string noRaider = page(0, 0, " <Unused Vornakil>");

// Giving an entry to another user takes root; the case is skipped otherwise.
#define NEEDS_ROOT()                                                                               \
    if (geteuid() != 0)                                                                            \
    GTEST_SKIP() << "giving a link to another user needs root"

void giveToNobody(const std::string& path) {
    ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
}

// A raider file only root may read or write.
void rootOnlyFile(const std::string& path, const std::string& label) {
    writeFileBytes(path, fileOfSize(150, label));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

const FileCase fileCases[] = {
    {"empty file", regular("VORNAKIL.DAT", ""), false, CreatorEnd::shortFile, "", noRaider},
    {"one record", regular("VORNAKIL.DAT", fileOfSize(70)), false, CreatorEnd::shortFile, "",
     noRaider},
    {"one byte short of two records", regular("VORNAKIL.DAT", fileOfSize(139)), false,
     CreatorEnd::shortFile, "", noRaider},
    {"two records", regular("VORNAKIL.DAT", fileOfSize(140)), false, CreatorEnd::written,
     "work/VORNAKIL.DAT", page(1, 1, "Raider 1")},
    {"two records and a tail", regular("VORNAKIL.DAT", fileOfSize(150)), false, CreatorEnd::written,
     "work/VORNAKIL.DAT", page(1, 1, "Raider 1")},
    {"32768 records", regular("VORNAKIL.DAT", fileOfRecords(32768)), false, CreatorEnd::written,
     "work/VORNAKIL.DAT", page(1, 32767, "Raider 1")},
    {"40000 records", regular("VORNAKIL.DAT", fileOfRecords(40000)), false, CreatorEnd::written,
     "work/VORNAKIL.DAT", page(1, 32767, "Raider 1")},
    {"directory",
     [](const std::string& work, const std::string&) {
         fs::create_directory(work + "/VORNAKIL.DAT");
     },
     false, CreatorEnd::notFound, "", ""},
    {"fifo",
     [](const std::string& work, const std::string&) {
         ASSERT_EQ(mkfifo((work + "/VORNAKIL.DAT").c_str(), 0644), 0);
     },
     false, CreatorEnd::notFound, "", ""},
    {"dangling link",
     [](const std::string& work, const std::string&) {
         fs::create_symlink("gone.dat", work + "/VORNAKIL.DAT");
     },
     false, CreatorEnd::notFound, "", ""},
    {"link to dev zero",
     [](const std::string& work, const std::string&) {
         fs::create_symlink("/dev/zero", work + "/VORNAKIL.DAT");
     },
     false, CreatorEnd::notFound, "", ""},
    {"link to a raider file elsewhere",
     [](const std::string& work, const std::string& elsewhere) {
         writeFileBytes(elsewhere + "/raiders.dat", fileOfSize(150, "Linked"));
         fs::create_symlink(elsewhere + "/raiders.dat", work + "/VORNAKIL.DAT");
     },
     false, CreatorEnd::written, "elsewhere/raiders.dat", page(1, 1, "Linked 1")},
    // A folder any user may write to, not sticky: another user's link there is refused to
    // the creator, which writes, and followed by the viewer, which only reads.
    {"another user's link in a folder anyone may write to",
     [](const std::string& work, const std::string& elsewhere) {
         NEEDS_ROOT();
         writeFileBytes(elsewhere + "/raiders.dat", fileOfSize(150, "Linked"));
         ASSERT_EQ(chmod(work.c_str(), 0777), 0);
         fs::create_symlink(elsewhere + "/raiders.dat", work + "/VORNAKIL.DAT");
         giveToNobody(work + "/VORNAKIL.DAT");
     },
     false, CreatorEnd::linkRefused, "", page(1, 1, "Linked 1"),
     std::string(11, ' ') + "VORNAKIL.DAT is a link owned by another user: not followed"},
    {"the runner's own link in a folder anyone may write to",
     [](const std::string& work, const std::string& elsewhere) {
         writeFileBytes(elsewhere + "/raiders.dat", fileOfSize(150, "Linked"));
         ASSERT_EQ(chmod(work.c_str(), 0777), 0);
         fs::create_symlink(elsewhere + "/raiders.dat", work + "/VORNAKIL.DAT");
     },
     false, CreatorEnd::written, "elsewhere/raiders.dat", page(1, 1, "Linked 1")},
    // Root's link (the runner's own, run by an ordinary user) may be followed by anyone:
    // no other user can have aimed it.
    {"root's link, run by another user",
     [](const std::string& work, const std::string& elsewhere) {
         writeFileBytes(elsewhere + "/raiders.dat", fileOfSize(150, "Linked"));
         ASSERT_EQ(chmod((elsewhere + "/raiders.dat").c_str(), 0666), 0);
         ASSERT_EQ(chmod(work.c_str(), 0777), 0);
         fs::create_symlink(elsewhere + "/raiders.dat", work + "/VORNAKIL.DAT");
     },
     true, CreatorEnd::written, "elsewhere/raiders.dat", page(1, 1, "Linked 1")},
    // Root's own link leads to a link another user put in its place: every link on the way
    // is judged, not the first alone.
    {"root's link to another user's link to a root only file",
     [](const std::string& work, const std::string& elsewhere) {
         NEEDS_ROOT();
         rootOnlyFile(elsewhere + "/secret.dat", "Secret");
         ASSERT_EQ(chmod(work.c_str(), 0777), 0);
         fs::create_symlink("game.dat", work + "/VORNAKIL.DAT");
         fs::create_symlink(elsewhere + "/secret.dat", work + "/game.dat");
         giveToNobody(work + "/game.dat");
     },
     false, CreatorEnd::linkRefused, "", page(1, 1, "Secret 1"),
     std::string(13, ' ') + "game.dat is a link owned by another user: not followed"},
    {"the same chain in a sticky folder",
     [](const std::string& work, const std::string& elsewhere) {
         NEEDS_ROOT();
         rootOnlyFile(elsewhere + "/secret.dat", "Secret");
         ASSERT_EQ(chmod(work.c_str(), 01777), 0);
         fs::create_symlink("chain", work + "/VORNAKIL.DAT");
         fs::create_symlink(elsewhere + "/secret.dat", work + "/chain");
         giveToNobody(work + "/chain");
     },
     false, CreatorEnd::linkRefused, "", page(1, 1, "Secret 1"),
     std::string(14, ' ') + "chain is a link owned by another user: not followed"},
    // Owning the folder gives the game account no say over root's files.
    {"the folder owner's link to a root only file",
     [](const std::string& work, const std::string& elsewhere) {
         NEEDS_ROOT();
         rootOnlyFile(elsewhere + "/secret.dat", "Secret");
         fs::create_symlink(elsewhere + "/secret.dat", work + "/VORNAKIL.DAT");
         giveToNobody(work + "/VORNAKIL.DAT");
         giveToNobody(work);
     },
     false, CreatorEnd::linkRefused, "", page(1, 1, "Secret 1"),
     std::string(11, ' ') + "VORNAKIL.DAT is a link owned by another user: not followed"},
    // A link to its owner's own file could be no one else's doing.
    {"a game account's link to its own file",
     [](const std::string& work, const std::string& elsewhere) {
         NEEDS_ROOT();
         rootOnlyFile(elsewhere + "/game.dat", "Game");
         giveToNobody(elsewhere + "/game.dat");
         ASSERT_EQ(chmod(work.c_str(), 0777), 0);
         fs::create_symlink(elsewhere + "/game.dat", work + "/VORNAKIL.DAT");
         giveToNobody(work + "/VORNAKIL.DAT");
     },
     false, CreatorEnd::written, "elsewhere/game.dat", page(1, 1, "Game 1")},
    // Root's link names a path through a folder that is another user's link.
    {"another user's link among the target's folders",
     [](const std::string& work, const std::string& elsewhere) {
         NEEDS_ROOT();
         rootOnlyFile(elsewhere + "/secret.dat", "Secret");
         ASSERT_EQ(chmod(work.c_str(), 0777), 0);
         fs::create_symlink("sub/secret.dat", work + "/VORNAKIL.DAT");
         fs::create_symlink(elsewhere, work + "/sub");
         giveToNobody(work + "/sub");
     },
     false, CreatorEnd::linkRefused, "", page(1, 1, "Secret 1"),
     std::string(15, ' ') + "sub is a link owned by another user: not followed"},
    // Relative targets go on from the link's own folder, ".." included.
    {"the runner's links through the folder above",
     [](const std::string& work, const std::string& elsewhere) {
         writeFileBytes(elsewhere + "/raiders.dat", fileOfSize(150, "Linked"));
         fs::create_symlink("../elsewhere/next.dat", work + "/VORNAKIL.DAT");
         fs::create_symlink("./raiders.dat", elsewhere + "/next.dat");
     },
     false, CreatorEnd::written, "elsewhere/raiders.dat", page(1, 1, "Linked 1")},
    {"links in a loop",
     [](const std::string& work, const std::string&) {
         fs::create_symlink("loop.dat", work + "/VORNAKIL.DAT");
         fs::create_symlink("VORNAKIL.DAT", work + "/loop.dat");
     },
     false, CreatorEnd::notFound, "", ""},
    {"unreadable file", regular("VORNAKIL.DAT", fileOfSize(150), 0000), true, CreatorEnd::notFound,
     "", ""},
    {"read-only file", regular("VORNAKIL.DAT", fileOfSize(150), 0444), true, CreatorEnd::notFound,
     "", page(1, 1, "Raider 1")},
    {"name in another case", regular("Vornakil.Dat", fileOfSize(150)), false, CreatorEnd::written,
     "work/Vornakil.Dat", page(1, 1, "Raider 1")},
    {"two names differing only in case",
     [](const std::string& work, const std::string&) {
         writeFileBytes(work + "/vornakil.dat", fileOfSize(150, "Lower"));
         writeFileBytes(work + "/VORNAKIL.DAT", fileOfSize(150, "Upper"));
     },
     false, CreatorEnd::written, "work/VORNAKIL.DAT", page(1, 1, "Upper 1")},
    {"the exact name beside the upper case one",
     [](const std::string& work, const std::string&) {
         writeFileBytes(work + "/VORNAKIL.DAT", fileOfSize(150, "Upper"));
         writeFileBytes(work + "/vornakil.DAT", fileOfSize(150, "Exact"));
     },
     false, CreatorEnd::written, "work/vornakil.DAT", page(1, 1, "Exact 1")},
    {"a directory of the exact name beside the upper case file",
     [](const std::string& work, const std::string&) {
         fs::create_directory(work + "/vornakil.DAT");
         writeFileBytes(work + "/VORNAKIL.DAT", fileOfSize(150, "Upper"));
     },
     false, CreatorEnd::written, "work/VORNAKIL.DAT", page(1, 1, "Upper 1")},
    {"a dangling link of the exact name beside the upper case file",
     [](const std::string& work, const std::string&) {
         fs::create_symlink("gone.dat", work + "/vornakil.DAT");
         writeFileBytes(work + "/VORNAKIL.DAT", fileOfSize(150, "Upper"));
     },
     false, CreatorEnd::written, "work/VORNAKIL.DAT", page(1, 1, "Upper 1")},
    {"a directory of the upper case name beside the lower case file",
     [](const std::string& work, const std::string&) {
         fs::create_directory(work + "/VORNAKIL.DAT");
         writeFileBytes(work + "/vornakil.dat", fileOfSize(150, "Lower"));
     },
     false, CreatorEnd::written, "work/vornakil.dat", page(1, 1, "Lower 1")},
    {"the lower case name in a directory that can be searched but not listed",
     [](const std::string& work, const std::string&) {
         writeFileBytes(work + "/vornakil.dat", fileOfSize(150, "Lower"));
         ASSERT_EQ(chmod((work + "/vornakil.dat").c_str(), 0666), 0);
         // Searched but not listed by its owner (-wx) and by nobody (--x) alike.
         ASSERT_EQ(chmod(work.c_str(), 0311), 0);
     },
     true, CreatorEnd::written, "work/vornakil.dat", page(1, 1, "Lower 1")},
};

class FileTable : public testing::TestWithParam<FileCase> {
  protected:
    void SetUp() override {
        const FileCase& c = GetParam();
        // Root runs these as nobody; an ordinary user runs them as itself.
        if (c.asNobody && geteuid() == 0 && !asNobodySkipReason().empty())
            GTEST_SKIP() << asNobodySkipReason();
        work = scratch.file("work");
        elsewhere = scratch.file("elsewhere");
        home = scratch.file("home");
        for (const std::string& dir : {work, elsewhere, home})
            fs::create_directory(dir);
        // An ordinary user may enter and read, but create nothing.
        for (const std::string& dir : {scratch.path, work, elsewhere, home})
            ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        writeSilentSoundConfig(home);
        c.make(work, elsewhere);
        if (IsSkipped())
            return;
        // The folders of the links above stay writable to all; the rest as they were made.
        before = snapshot();
    }

    // Both directories, each entry under its path relative to the scratch directory.
    Entries snapshot() const {
        // The directory goes in front of each name, which keeps equal names apart and matches the
        // form of `rewritten`. The home directory is not compared.
        Entries all;
        for (const std::string& dir : {std::string("work"), std::string("elsewhere")})
            for (const auto& [name, what] : entriesOf(scratch.file(dir)))
                all[dir + "/" + name] = what;
        return all;
    }

    testing::AssertionResult start(PtySession& s, const std::string& program) {
        PtyOptions o;
        o.workDir = work;
        o.env = {"HOME=" + home, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR"};
        if (!GetParam().asNobody || geteuid() != 0)
            return s.start(programPath(program), o);
        return startAsNobody(s, program, o);
    }

    ScratchDir scratch;
    std::string work, elsewhere, home;
    Entries before;
};

TEST_P(FileTable, Creator) {
    const FileCase& c = GetParam();
    PtySession s;
    ASSERT_TRUE(start(s, "creator"));
    switch (c.creator) {
    case CreatorEnd::written:
        EXPECT_EQ(s.waitForExit(), 0) << s.dump();
        EXPECT_NE(s.rowText(9).find("Invincible Vornakil Kaldo The Hunter"), std::string::npos)
            << s.dump();
        break;
    case CreatorEnd::notFound:
        EXPECT_EQ(s.waitForExit(), 1) << s.dump();
        EXPECT_EQ(s.rowText(9), std::string(27, ' ') + "VORNAKIL.DAT  not found!") << s.dump();
        break;
    case CreatorEnd::linkRefused:
        EXPECT_EQ(s.waitForExit(), 1) << s.dump();
        EXPECT_EQ(s.rowText(9), std::string(27, ' ') + "VORNAKIL.DAT  not found!") << s.dump();
        EXPECT_EQ(s.rowText(11), c.refusedRow) << s.dump();
        break;
    case CreatorEnd::shortFile:
        EXPECT_EQ(s.waitForExit(), ioShortRead) << s.dump();
        EXPECT_TRUE(s.findText("Runtime error 100 at ").has_value()) << s.dump();
        break;
    }
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(entriesAsBefore(before, snapshot(), c.rewritten));
}

TEST_P(FileTable, Viewer) {
    const FileCase& c = GetParam();
    PtySession s;
    ASSERT_TRUE(start(s, "viewer"));
    if (c.viewerPage.empty()) {
        EXPECT_EQ(s.waitForExit(), 1) << s.dump();
        EXPECT_EQ(s.rowText(8), "        VORNAKIL.DAT not found!") << s.dump();
    } else {
        // The prompt comes last on the page and leaves the cursor at column 31 of row 22. Waiting
        // for that as well as the two rows ensures the page is complete before the key is sent.
        ASSERT_TRUE(s.waitUntil(
            [&] {
                return s.rowText(8) + "\n" + s.rowText(10) == c.viewerPage &&
                       s.cursor() == TermPos{31, 22};
            },
            defaultTimeout, c.viewerPage));
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0) << s.dump();
    }
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    // The empty name is deliberate: the viewer may change nothing, even where the row names a file
    // for the creator.
    EXPECT_TRUE(entriesAsBefore(before, snapshot(), ""));
}

// GoogleTest allows only letters, digits and underscores in these names and refuses duplicates, so
// the `what` texts must stay distinct after caseName has converted them.
INSTANTIATE_TEST_SUITE_P(Table, FileTable, testing::ValuesIn(fileCases),
                         [](const auto& row) { return caseName(row.param.what); });

} // namespace

// The count is taken once: a file cut short while the viewer shows it leaves slots that
// can no longer be read. Such a page shows an empty record, never the page before it.
TEST(FileUnderTheViewer, SlotCutOffShowsAnEmptyRecord) {
    ScratchDir dir;
    const std::string path = dir.file("VORNAKIL.DAT");
    // Five records are slot 0 and four raiders, hence the total of 4 on the pages below.
    writeFileBytes(path, fileOfRecords(5));
    PtySession s;
    PtyOptions o;
    o.workDir = dir.path;
    ASSERT_TRUE(s.start(programPath("viewer"), o));
    ASSERT_TRUE(s.waitUntil([&] {
        return s.rowText(8) + "\n" + s.rowText(10) == page(1, 4, "Raider 1") &&
               s.cursor() == TermPos{31, 22};
    }));

    const std::string kept = fileOfRecords(2);
    // Shortens the existing file in place to 140 bytes. Slots 0 and 1 remain, and slot 2 would
    // start exactly at the new end.
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kept.size())), 0);
    s.sendBytes("+");
    // The total is still 4, although the file now holds a single raider.
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(8) == "      Vornakil Record No. 2 of 4"; }));
    EXPECT_EQ(s.rowText(10), "    Vornakil Name.. :  <Unused Vornakil>") << s.dump();
    EXPECT_EQ(s.rowText(12), "    Location....... : 0");
    // Slot 1 still lies within the file, so going back must show it in full: a failed read may not
    // spoil the ones after it.
    s.sendBytes("-");
    ASSERT_TRUE(s.waitUntil([&] {
        return s.rowText(8) + "\n" + s.rowText(10) == page(1, 4, "Raider 1") &&
               s.cursor() == TermPos{31, 22};
    }));
    s.sendBytes("q");
    EXPECT_EQ(s.waitForExit(), 0);
    // Compared with the shortened content, so a viewer that wrote the missing records back would
    // be noticed.
    EXPECT_TRUE(readFileBytes(path) == kept) << "the viewer changed the data file";
}

// Sparse files of 2^31 records and more: the total shown is the most there can be, never a
// count cut to 32 bits.
TEST(FileUnderTheViewer, HugeSparseFilesShowTheMostRaidersThereCanBe) {
    for (const int64_t records :
         {(int64_t{1} << 31) + 1, int64_t{1} << 32, (int64_t{1} << 32) + 3}) {
        SCOPED_TRACE(records);
        ScratchDir dir;
        const std::string path = dir.file("VORNAKIL.DAT");
        writeFileBytes(path, fileOfRecords(2));
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(records * recordSize)), 0);
        PtySession s;
        PtyOptions o;
        o.workDir = dir.path;
        ASSERT_TRUE(s.start(programPath("viewer"), o));
        ASSERT_TRUE(s.waitUntil([&] {
            return s.rowText(8) + "\n" + s.rowText(10) == page(1, 32767, "Raider 1") &&
                   s.cursor() == TermPos{31, 22};
        })) << s.dump();
        s.sendBytes("q");
        EXPECT_EQ(s.waitForExit(), 0);
    }
}
