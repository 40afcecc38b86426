// The data file's name search and the open's checks over a folder held in memory: which of
// several spellings is taken, what is passed over, and what a folder that cannot be listed,
// a name that vanishes or an object swapped before the open means. Built for each platform
// and run on each (the Windows build's under Wine).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "case_name.h"
#include "data_file.h"
#include "name_search.h"
#include "open_primitives.h"

namespace {

// The folder's errors, in made-up numbers that stand for the system's.
constexpr uint16_t noSuchFile = 2;
constexpr uint16_t ioFault = 5;
constexpr uint16_t denied = 13;
constexpr uint16_t lease = 11;
constexpr uint16_t loop = 40;

struct Entry {
    std::string name;
    ObjectKind kind = ObjectKind::regular;
    uint16_t lookError = 0; // what a look at it fails with
    uint16_t openError = 0; // what the open fails with (the name gone since: noSuchFile)
    bool swapped = false;   // by the open another file of the same kind is there
    ObjectKind opensAs = ObjectKind::regular;
    uint16_t finishError = 0;
    std::string unsafeLink;
};

struct Folder {
    std::vector<Entry> entries;
    bool listable = true;
    uint16_t listError = 0;
    bool ignoresCase = false;
    std::string calls; // every call the rules made, in order
    int holds = 0;     // looks not yet let go of
    std::vector<int> closed;
};

Folder folder;

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int entryNamed(const std::string& name) {
    for (size_t i = 0; i < folder.entries.size(); ++i)
        if (folder.entries[i].name == name ||
            (folder.ignoresCase && sameIgnoringCase(folder.entries[i].name, name)))
            return static_cast<int>(i);
    return -1;
}

FileIdentity identityOf(int entry) {
    return {1, static_cast<uint64_t>(entry) + 1, 1};
}

uint16_t lookAt(const std::string& name, HeldName& held) {
    folder.calls += "look " + name + "; ";
    held = {};
    const int i = entryNamed(name);
    if (i < 0)
        return noSuchFile;
    const Entry& e = folder.entries[static_cast<size_t>(i)];
    if (e.lookError != 0)
        return e.lookError;
    held.object = i;
    held.path = e.name;
    held.kind = e.kind;
    held.id = identityOf(i);
    held.unsafeLink = e.unsafeLink;
    ++folder.holds;
    return 0;
}

uint16_t listFolder(std::vector<std::string>& names, bool& listable) {
    folder.calls += "list; ";
    listable = folder.listable;
    if (folder.listable)
        for (const Entry& e : folder.entries)
            names.push_back(e.name);
    return folder.listError;
}

uint16_t openHeld(HeldName& held, FileAccess access, int& handle) {
    folder.calls +=
        std::string(access == FileAccess::readOnly ? "open " : "open rw ") + held.path + "; ";
    const Entry& e = folder.entries[static_cast<size_t>(held.object)];
    if (e.openError != 0)
        return e.openError;
    handle = 100 + held.object;
    return 0;
}

uint16_t kindOf(int handle, ObjectKind& kind, FileIdentity& id) {
    const Entry& e = folder.entries[static_cast<size_t>(handle - 100)];
    kind = e.opensAs;
    id = identityOf(e.swapped ? 99 : handle - 100);
    return 0;
}

uint16_t finishOpen(int handle) {
    return folder.entries[static_cast<size_t>(handle - 100)].finishError;
}

uint16_t heldIdentity(const HeldName& held, FileIdentity& id) {
    id = held.id;
    return 0;
}

void letGo(HeldName& held) {
    if (held.object >= 0)
        --folder.holds;
    held.object = -1;
}

uint16_t closeHandle(int handle) {
    folder.closed.push_back(handle);
    return 0;
}

bool leadsNowhere(uint16_t error) {
    return error == noSuchFile || error == loop;
}

struct OpenCase {
    const char* what;
    std::vector<Entry> entries;
    FileAccess access;
    uint16_t error;     // the pending error after the open
    const char* opened; // the name the open file keeps; "" when none is open
    const char* calls;  // every call made, in order
    int closes = 0;     // handles opened and closed again by the checks
    bool listable = true;
    uint16_t listError = 0;
    bool ignoresCase = false;
    const char* refusedLink = "";
};

Entry folderNamed(const char* name) {
    Entry e;
    e.name = name;
    e.kind = ObjectKind::folder;
    return e;
}

Entry file(const char* name) {
    Entry e;
    e.name = name;
    return e;
}

Entry with(Entry e, void (*change)(Entry&)) {
    change(e);
    return e;
}

const FileAccess reading = FileAccess::readOnly;
const FileAccess writing = FileAccess::readWrite;

const OpenCase openCases[] = {
    {"the exact name before every other spelling",
     {file("VORNAKIL.DAT"), file("vornakil.DAT")},
     reading,
     0,
     "vornakil.DAT",
     "look vornakil.DAT; open vornakil.DAT; "},
    {"upper case before the listing",
     {file("vornakil.dat"), file("VORNAKIL.DAT")},
     reading,
     0,
     "VORNAKIL.DAT",
     "look vornakil.DAT; look VORNAKIL.DAT; open VORNAKIL.DAT; "},
    {"of several spellings listed the first in byte order",
     {file("vornakil.dat"), file("VornaKil.DAT"), file("VORNAKIL.dat"), file("other.dat")},
     reading,
     0,
     "VORNAKIL.dat",
     "look vornakil.DAT; look VORNAKIL.DAT; list; look VORNAKIL.dat; open VORNAKIL.dat; "},
    {"a folder named VORNAKIL.DAT hides no file under another spelling",
     {folderNamed("VORNAKIL.DAT"), file("vornakil.dat")},
     writing,
     0,
     "vornakil.dat",
     "look vornakil.DAT; look VORNAKIL.DAT; list; look VORNAKIL.DAT; look vornakil.dat; "
     "open rw vornakil.dat; "},
    {"a folder alone is no data file",
     {folderNamed("vornakil.DAT")},
     reading,
     noSuchFile,
     "",
     "look vornakil.DAT; look VORNAKIL.DAT; list; look vornakil.DAT; "},
    {"a link that leads nowhere is passed over",
     {with(file("VORNAKIL.DAT"), [](Entry& e) { e.lookError = loop; }), file("Vornakil.dat")},
     reading,
     0,
     "Vornakil.dat",
     "look vornakil.DAT; look VORNAKIL.DAT; list; look VORNAKIL.DAT; look Vornakil.dat; "
     "open Vornakil.dat; "},
    {"a name that cannot be looked at ends the search with its error",
     {with(file("VORNAKIL.DAT"), [](Entry& e) { e.lookError = ioFault; }), file("vornakil.dat")},
     reading,
     ioFault,
     "",
     "look vornakil.DAT; look VORNAKIL.DAT; "},
    {"no file at all",
     {file("other.dat")},
     reading,
     noSuchFile,
     "",
     "look vornakil.DAT; look VORNAKIL.DAT; list; "},
    {"an unlistable folder still gives up vornakil.dat",
     {file("vornakil.dat")},
     reading,
     0,
     "vornakil.dat",
     "look vornakil.DAT; look VORNAKIL.DAT; list; look vornakil.dat; "
     "open vornakil.dat; ",
     0,
     false,
     denied},
    {"an unlistable folder without the usual spellings gives the listing's error",
     {file("Vornakil.Dat")},
     reading,
     denied,
     "",
     "look vornakil.DAT; look VORNAKIL.DAT; list; look vornakil.dat; ",
     0,
     false,
     denied},
    {"a listing that fails part way gives its error",
     {file("Vornakil.Dat")},
     reading,
     ioFault,
     "",
     "look vornakil.DAT; look VORNAKIL.DAT; list; ",
     0,
     true,
     ioFault},
    {"a name gone between the look and the open is no data file",
     {with(file("vornakil.DAT"), [](Entry& e) { e.openError = noSuchFile; }), file("VORNAKIL.DAT")},
     reading,
     noSuchFile,
     "",
     "look vornakil.DAT; open vornakil.DAT; "},
    {"a FIFO swapped in before the open is closed and is no data file",
     {with(file("vornakil.DAT"), [](Entry& e) { e.opensAs = ObjectKind::other; })},
     reading,
     noSuchFile,
     "",
     "look vornakil.DAT; open vornakil.DAT; ",
     1},
    {"another regular file swapped in before the open is no data file",
     {with(file("vornakil.DAT"), [](Entry& e) { e.swapped = true; })},
     writing,
     noSuchFile,
     "",
     "look vornakil.DAT; open rw vornakil.DAT; ",
     1},
    {"a lease another program holds",
     {with(file("vornakil.DAT"), [](Entry& e) { e.openError = lease; })},
     writing,
     ioLeaseHeld,
     "",
     "look vornakil.DAT; open rw vornakil.DAT; "},
    {"an open refused gives its error",
     {with(file("vornakil.DAT"), [](Entry& e) { e.openError = denied; })},
     writing,
     denied,
     "",
     "look vornakil.DAT; open rw vornakil.DAT; "},
    {"a handle that cannot be made to wait again is closed",
     {with(file("vornakil.DAT"), [](Entry& e) { e.finishError = ioFault; })},
     reading,
     ioFault,
     "",
     "look vornakil.DAT; open vornakil.DAT; ",
     1},
    {"a run that writes follows no link another user could aim",
     {with(file("vornakil.DAT"), [](Entry& e) { e.unsafeLink = "vornakil.DAT"; })},
     writing,
     ioLinkRefused,
     "",
     "look vornakil.DAT; ",
     0,
     true,
     0,
     false,
     "vornakil.DAT"},
    {"a run that reads follows it",
     {with(file("vornakil.DAT"), [](Entry& e) { e.unsafeLink = "vornakil.DAT"; })},
     reading,
     0,
     "vornakil.DAT",
     "look vornakil.DAT; open vornakil.DAT; "},
    {"where names ignore case the one look finds any spelling",
     {file("vornakil.dat"), file("VORNAKIL.DAT")},
     reading,
     0,
     "vornakil.dat",
     "look vornakil.DAT; open vornakil.dat; ",
     0,
     true,
     0,
     true},
    {"where names ignore case a folder is no data file, and nothing is listed",
     {folderNamed("VORNAKIL.DAT")},
     reading,
     noSuchFile,
     "",
     "look vornakil.DAT; ",
     0,
     true,
     0,
     true},
};

// Puts the fake folder's calls in place of the platform's for the test, and back after.
class FakeFolder {
  public:
    FakeFolder() : saved(openPrimitives) { ioResult(); }
    ~FakeFolder() { openPrimitives = saved; }
    FakeFolder(const FakeFolder&) = delete;
    FakeFolder& operator=(const FakeFolder&) = delete;

    static void use(const OpenCase& c) {
        folder = {};
        folder.entries = c.entries;
        folder.listable = c.listable;
        folder.listError = c.listError;
        folder.ignoresCase = c.ignoresCase;
        openPrimitives = {lookAt,        c.ignoresCase ? nullptr : listFolder,
                          openHeld,      kindOf,
                          finishOpen,    heldIdentity,
                          letGo,         closeHandle,
                          c.ignoresCase, noSuchFile,
                          leadsNowhere,  lease};
    }

  private:
    OpenPrimitives saved;
};

class DataFileOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(DataFileOpen, TakesTheRightNameAndChecksWhatItOpens) {
    const OpenCase& c = GetParam();
    const FakeFolder scope;
    FakeFolder::use(c);
    VornakilFile f;
    openDataFile(f, c.access);
    EXPECT_EQ(ioResult(), c.error);
    EXPECT_EQ(f.isOpen, std::string(c.opened) != "");
    EXPECT_EQ(f.name, c.opened);
    EXPECT_EQ(folder.calls, c.calls);
    EXPECT_EQ(folder.holds, 0) << "a look was never let go of";
    EXPECT_EQ(folder.closed.size(), static_cast<size_t>(c.closes));
    EXPECT_EQ(f.refusedLink, c.refusedLink);
    if (f.isOpen) {
        EXPECT_EQ(f.handle, 100 + entryNamed(c.opened));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DataFileOpen, testing::ValuesIn(openCases),
                         [](const auto& row) { return caseName(row.param.what); });

// Standard output is told from the data file by the file the same search finds.
TEST(DataFileIdentity, IsThatOfTheFileTheSearchFinds) {
    const FakeFolder scope;
    OpenCase c{};
    c.entries = {folderNamed("VORNAKIL.DAT"), file("x"), file("vornakil.dat")};
    FakeFolder::use(c);
    FileIdentity id;
    EXPECT_EQ(filePrimitives.dataFileIdentity(id), 0);
    EXPECT_EQ(id.device, 1u);
    EXPECT_EQ(id.file, 3u);
    EXPECT_EQ(folder.holds, 0);

    c.entries = {folderNamed("vornakil.DAT")};
    FakeFolder::use(c);
    EXPECT_EQ(filePrimitives.dataFileIdentity(id), 0);
    EXPECT_EQ(id.device, 0u);
    EXPECT_EQ(id.file, 0u);
}

} // namespace

// A server that matches names without regard to case lists the entry it finds under its own
// spelling: the entry spelled as asked wins, else the first spelled otherwise.
TEST(EntryFound, SpelledAlikeFirstThenAnyCase) {
    const std::vector<ListedEntry> listing = {
        {".", 2}, {"vornakil.dat", 11}, {"VORNAKIL.DAT", 12}, {"Vornakil.Dat", 13}, {"X", 14}};
    struct Case {
        std::vector<ListedEntry> entries;
        const char* name;
        uint64_t file; // 0: none found
    };
    const Case cases[] = {
        {listing, "VORNAKIL.DAT", 12},
        {listing, "Vornakil.Dat", 13},
        {listing, "vORNAKIL.DAT", 11},
        {listing, "VORNAKIL.DA", 0},
        {{{"VORNAKIL.DAT.bak", 20}, {"VORNAKIL.DAT", 21}}, "vornakil.dat", 21},
        {{{"VORNAK\xC3\x8DL.DAT", 30}}, "VORNAK\xC3\xADL.DAT", 0},
        {{}, "VORNAKIL.DAT", 0},
    };
    for (const Case& c : cases) {
        const ListedEntry* found = entryFound(c.entries, c.name);
        EXPECT_EQ(found == nullptr ? 0 : found->file, c.file) << c.name;
    }
}
