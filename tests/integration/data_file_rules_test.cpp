// The data file's rules over replaced system calls: a file held in memory whose every call
// can be made to fail, fall short, or meet another program's write or lock. Built for each
// platform and run on each (the Windows build's under Wine), no system call faked by a
// tracer.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "data_file.h"
#include "file_primitives.h"
#include "raider_fixture.h"
#include "standard_descriptors.h"

namespace {

constexpr int fakeHandle = 7;

// The file, and what its calls are to do.
struct FakeFile {
    std::string bytes;
    int64_t position = 0;
    uint16_t seekError = 0, positionError = 0, sizeError = 0, syncError = 0, readBackError = 0;
    int64_t sizeOverride = -1; // when not negative, the size the system gives
    // For each call to write in turn: how many bytes it stores and says it stored (the
    // rest are stored as asked); a negative count is the error it fails with.
    std::vector<int> writeCalls;
    // How many bytes each write says it stored beyond what it stores, so that the rest
    // lands too early, as a system that miscounts would leave it.
    size_t writeOvercount = 0;
    // The first write says it stored this many bytes and stores none, the position unmoved
    // (as a tracer's made-up count leaves it).
    size_t firstWriteSaysWithoutStoring = 0;
    // For each read at the position in turn: the bytes it moves at most, or the error.
    std::vector<int> readCalls;
    bool readHeldElsewhere = false;
    bool readBackHeldElsewhere = false;
    int writeHeldAtCall = 0; // the write call, counted from 1, that another program's lock refuses
    std::function<void(FakeFile&)> duringSync; // another program, while the record syncs
    // Another program, while the name is looked up and while the write's room is made sure of.
    std::function<void(FakeFile&)> duringNameLookUp, duringReserve;
    uint16_t reserveError = 0;
    struct Reserved {
        int64_t start, length;
    };
    std::vector<Reserved> reserved;
    RangeLock lockAnswer = RangeLock::locked;
    struct LockCall {
        int64_t start, length;
        bool exclusive, unlock;
    };
    std::vector<LockCall> lockCalls;
    bool closed = false;
    int writes = 0;
    FileIdentity open{1, 2, 1}, named{1, 2, 1};
    FileIdentity output{}, error{}; // standard output's and standard error's files
    uint16_t nameError = 0;
};

FakeFile fake;

int next(std::vector<int>& calls, int otherwise) {
    if (calls.empty())
        return otherwise;
    const int n = calls.front();
    calls.erase(calls.begin());
    return n;
}

Moved moveOut(const std::string& from, int64_t at, uint8_t* bytes, size_t size) {
    Moved m;
    if (at >= static_cast<int64_t>(from.size()))
        return m;
    m.bytes = std::min(size, from.size() - static_cast<size_t>(at));
    std::copy_n(from.data() + at, m.bytes, bytes);
    return m;
}

uint16_t fakeSeekTo(int, int64_t offset) {
    if (fake.seekError == 0)
        fake.position = offset;
    return fake.seekError;
}
uint16_t fakePosition(int, int64_t& offset) {
    offset = fake.position;
    return fake.positionError;
}
uint16_t fakeSize(int, int64_t& bytes) {
    bytes = fake.sizeOverride >= 0 ? fake.sizeOverride : static_cast<int64_t>(fake.bytes.size());
    return fake.sizeError;
}
Moved fakeReadHere(int, uint8_t* bytes, size_t size) {
    if (fake.readHeldElsewhere)
        return {0, 33, true};
    const int n = next(fake.readCalls, static_cast<int>(size));
    if (n < 0)
        return {0, static_cast<uint16_t>(-n), false};
    const Moved m = moveOut(fake.bytes, fake.position, bytes, std::min(size, size_t(n)));
    fake.position += static_cast<int64_t>(m.bytes);
    return m;
}
Moved fakeWriteHere(int, const uint8_t* bytes, size_t size) {
    if (++fake.writes == 1 && fake.firstWriteSaysWithoutStoring > 0)
        return {fake.firstWriteSaysWithoutStoring, 0, false};
    if (fake.writes == fake.writeHeldAtCall)
        return {0, 33, true};
    const int n = next(fake.writeCalls, static_cast<int>(size));
    if (n < 0)
        return {0, static_cast<uint16_t>(-n), false};
    const size_t stored = std::min(size, size_t(n));
    const size_t end = static_cast<size_t>(fake.position) + stored;
    if (fake.bytes.size() < end)
        fake.bytes.resize(end);
    std::copy_n(bytes, stored, fake.bytes.data() + fake.position);
    const size_t said = std::min(size, stored + fake.writeOvercount);
    fake.position += static_cast<int64_t>(said);
    return {said, 0, false};
}
Moved fakeReadAt(int, uint8_t* bytes, size_t size, int64_t offset) {
    if (fake.readBackHeldElsewhere)
        return {0, 33, true};
    if (fake.readBackError != 0)
        return {0, fake.readBackError, false};
    return moveOut(fake.bytes, offset, bytes, size);
}
uint16_t fakeSync(int) {
    if (fake.duringSync)
        fake.duringSync(fake);
    return fake.syncError;
}
uint16_t fakeReserve(int, int64_t start, int64_t length) {
    fake.reserved.push_back({start, length});
    if (fake.duringReserve)
        fake.duringReserve(fake);
    return fake.reserveError;
}
RangeLock fakeLockRange(int, int64_t start, int64_t length, bool exclusive) {
    fake.lockCalls.push_back({start, length, exclusive, false});
    return fake.lockAnswer;
}
void fakeUnlockRange(int, int64_t start, int64_t length) {
    fake.lockCalls.push_back({start, length, false, true});
}
uint16_t fakeClose(int) {
    fake.closed = true;
    return 0;
}
uint16_t fakeIdentity(int, FileIdentity& id) {
    id = fake.open;
    return 0;
}
uint16_t fakeNameIdentity(const char*, FileIdentity& id) {
    if (fake.duringNameLookUp)
        fake.duringNameLookUp(fake);
    id = fake.named;
    return fake.nameError;
}
uint16_t fakeDataFileIdentity(FileIdentity& id) {
    id = fake.named;
    return fake.nameError;
}
std::vector<std::pair<int, std::string>> said;
void fakeSay(int stream, const char* text) {
    said.emplace_back(stream, text);
}
uint16_t fakeStreamIdentity(int stream, FileIdentity& id) {
    id = stream == 1 ? fake.output : fake.error;
    return 0;
}

// Distinct bytes, so that a record read from the wrong place shows.
std::string patternedBytes(size_t size) {
    std::string b(size, '\0');
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<char>(i * 37 + 11);
    return b;
}

VornakilRecord newRaider() {
    return raiderRecord({.name = "Kaldo The Hunter", .location = 999, .grudge1 = -15});
}

// A file of three records and a tail, open on the fake calls, at slot 1.
class DataFileRules : public testing::Test {
  protected:
    void SetUp() override {
        saved = filePrimitives;
        filePrimitives = {fakeSeekTo,       fakePosition,         fakeSize,           fakeReadHere,
                          fakeWriteHere,    fakeReadAt,           fakeSync,           fakeReserve,
                          fakeLockRange,    fakeUnlockRange,      fakeClose,          fakeIdentity,
                          fakeNameIdentity, fakeDataFileIdentity, fakeStreamIdentity, fakeSay};
        fake = FakeFile{};
        fake.bytes = before;
        file.isOpen = true;
        file.handle = fakeHandle;
        ioResult();
    }
    void TearDown() override {
        filePrimitives = saved;
        ioResult();
    }

    FilePrimitives saved{};
    VornakilFile file;
    const std::string before = patternedBytes(3 * recordSize + 10);
};

// eachByteOldOrNew: a mix, but never a byte of the record shifted from its place.
enum class SlotHolds { newRecord, oldRecord, another, eachByteOldOrNew, anything };

struct WriteCase {
    const char* what;
    void (*arrange)(FakeFile&);
    uint16_t error;
    bool torn;
    SlotHolds holds;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.what;
}

const std::string anotherRecord(recordSize, 'G');

const WriteCase writeCases[] = {
    {"stored at once", [](FakeFile&) {}, 0, false, SlotHolds::newRecord},
    {"stored in pieces",
     [](FakeFile& f) {
         f.writeCalls = {10, 25, 1};
     },
     0, false, SlotHolds::newRecord},
    {"refused at once: no room", [](FakeFile& f) { f.writeCalls = {-28}; }, 28, true,
     SlotHolds::oldRecord},
    {"refused after 30 bytes",
     [](FakeFile& f) {
         f.writeCalls = {30, -5};
     },
     5, true, SlotHolds::anything},
    {"a write that stores nothing",
     [](FakeFile& f) {
         f.writeCalls = {20, 0};
     },
     ioShortWrite, true, SlotHolds::anything},
    // Each call says 10 bytes more than it stored: the calls add up, the file holds a mix.
    {"counts that say more than was stored",
     [](FakeFile& f) {
         f.writeCalls = {20, 20, 20};
         f.writeOvercount = 10;
     },
     ioShortWrite, true, SlotHolds::anything},
    {"a count of 10 for a write that stored nothing",
     [](FakeFile& f) { f.firstWriteSaysWithoutStoring = 10; }, ioShortWrite, true,
     SlotHolds::eachByteOldOrNew},
    {"the sync fails", [](FakeFile& f) { f.syncError = 5; }, 5, true, SlotHolds::anything},
    {"another program writes the slot during the sync",
     [](FakeFile& f) {
         f.duringSync = [](FakeFile& g) { g.bytes.replace(recordSize, recordSize, anotherRecord); };
     },
     ioChangedMeanwhile, false, SlotHolds::another},
    {"another program cuts the file short during the sync",
     [](FakeFile& f) { f.duringSync = [](FakeFile& g) { g.bytes.resize(100); }; },
     ioChangedMeanwhile, false, SlotHolds::anything},
    // The record is on disk whole: it stays, though the run cannot say so.
    {"the read-back fails", [](FakeFile& f) { f.readBackError = 5; }, 5, false,
     SlotHolds::newRecord},
    // Another program holds the slot with a lock the system enforces: what the slot holds
    // cannot be told once the write has begun.
    {"the read-back is refused: another program locks the slot",
     [](FakeFile& f) { f.readBackHeldElsewhere = true; }, ioChangedMeanwhile, false,
     SlotHolds::newRecord},
    {"the write is refused: another program locks the slot",
     [](FakeFile& f) { f.writeHeldAtCall = 1; }, ioHeldElsewhere, false, SlotHolds::oldRecord},
    {"the write is refused after 30 bytes: another program locks the slot",
     [](FakeFile& f) {
         f.writeCalls = {30};
         f.writeHeldAtCall = 2;
     },
     ioChangedMeanwhile, true, SlotHolds::eachByteOldOrNew},
    {"the file was cut short before the write",
     [](FakeFile& f) { f.bytes.resize(recordSize + 30); }, ioChangedMeanwhile, false,
     SlotHolds::anything},
    {"the file ends where the slot ends", [](FakeFile& f) { f.bytes.resize(2 * recordSize); }, 0,
     false, SlotHolds::newRecord},
    {"the name leads to another file: saved over since the read",
     [](FakeFile& f) {
         f.named = {1, 3, 1};
     },
     ioChangedMeanwhile, false, SlotHolds::oldRecord},
    {"the name leads nowhere: moved away since the read", [](FakeFile& f) { f.named = {}; },
     ioChangedMeanwhile, false, SlotHolds::oldRecord},
    {"the name cannot be looked up", [](FakeFile& f) { f.nameError = 5; }, 5, false,
     SlotHolds::oldRecord},
    {"the file has no name left", [](FakeFile& f) { f.open.links = 0; }, ioChangedMeanwhile, false,
     SlotHolds::oldRecord},
    {"another file renamed over the name during the sync",
     [](FakeFile& f) { f.duringSync = [](FakeFile& g) {
                           g.named = {1, 3, 1};
                       }; },
     ioChangedMeanwhile, false, SlotHolds::newRecord},
    {"the file on another device under the same number",
     [](FakeFile& f) {
         f.named = {4, 2, 1};
     },
     ioChangedMeanwhile, false, SlotHolds::oldRecord},
    {"the size cannot be told", [](FakeFile& f) { f.sizeError = 5; }, 5, false,
     SlotHolds::oldRecord},
    {"the position cannot be told", [](FakeFile& f) { f.positionError = 5; }, 5, false,
     SlotHolds::oldRecord},
    // What would cut the write short is found before its first byte: nothing is written.
    {"past the file size limit", [](FakeFile& f) { f.reserveError = 27; }, 27, false,
     SlotHolds::oldRecord},
    {"no room for the slot's blocks", [](FakeFile& f) { f.reserveError = 28; }, 28, false,
     SlotHolds::oldRecord},
    {"no quota left for the slot's blocks", [](FakeFile& f) { f.reserveError = 122; }, 122, false,
     SlotHolds::oldRecord},
    // The file's length is the last thing looked at before the write.
    {"the file is cut short while the name is looked up",
     [](FakeFile& f) { f.duringNameLookUp = [](FakeFile& g) { g.bytes.resize(100); }; },
     ioChangedMeanwhile, false, SlotHolds::anything},
    {"the file is cut short while the slot's room is made sure of",
     [](FakeFile& f) { f.duringReserve = [](FakeFile& g) { g.bytes.resize(recordSize); }; },
     ioChangedMeanwhile, false, SlotHolds::anything},
};

class WriteRecordRules : public DataFileRules, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteRecordRules, ReportsWhatTheSystemDidAndWhetherTheSlotMayBeTorn) {
    const WriteCase& c = GetParam();
    c.arrange(fake);
    seekSlot(file, 1);
    writeRecord(file, newRaider());
    EXPECT_EQ(ioResult(), c.error);
    EXPECT_EQ(file.writeMayBeTorn, c.torn);
    const std::string slot = fake.bytes.substr(recordSize, recordSize);
    switch (c.holds) {
    case SlotHolds::newRecord:
        EXPECT_EQ(slot, recordBytes(newRaider()));
        break;
    case SlotHolds::oldRecord:
        EXPECT_EQ(slot, before.substr(recordSize, recordSize));
        break;
    case SlotHolds::another:
        EXPECT_EQ(slot, anotherRecord);
        break;
    case SlotHolds::eachByteOldOrNew:
        for (int i = 0; i < recordSize; ++i)
            EXPECT_TRUE(slot[i] == before[recordSize + i] || slot[i] == recordBytes(newRaider())[i])
                << "byte " << i;
        break;
    case SlotHolds::anything:
        break;
    }
    if (c.holds != SlotHolds::anything && c.holds != SlotHolds::eachByteOldOrNew) {
        EXPECT_EQ(fake.bytes.substr(0, recordSize), before.substr(0, recordSize));
        EXPECT_EQ(fake.bytes.substr(2 * recordSize),
                  before.substr(2 * recordSize, fake.bytes.size() - 2 * recordSize));
    }
    if (c.error == 0) {
        EXPECT_EQ(fake.position, 2 * recordSize) << "the write moves the position on";
    }
    // Another program's lock met once the write had begun is the other 201.
    const bool heldOnceBegun = fake.readBackHeldElsewhere || fake.writeHeldAtCall > 1;
    if (c.error == ioChangedMeanwhile && !fake.duringSync && !heldOnceBegun) {
        EXPECT_EQ(fake.writes, 0) << "a slot the file no longer holds whole was written";
    }
    if (fake.writes > 0) {
        ASSERT_FALSE(fake.reserved.empty()) << "written without making sure of the room";
        EXPECT_EQ(fake.reserved.front().start, recordSize);
        EXPECT_EQ(fake.reserved.front().length, recordSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WriteRecordRules, testing::ValuesIn(writeCases),
                         [](const auto& row) { return caseName(row.param.what); });

TEST_F(DataFileRules, AWriteAfterAFailedSeekFailsAsTheSeekDidAndWritesNothing) {
    fake.seekError = 22;
    seekSlot(file, 1);
    EXPECT_EQ(ioResult(), 22);
    writeRecord(file, newRaider());
    EXPECT_EQ(ioResult(), 22);
    VornakilRecord r = newRaider();
    readRecord(file, r);
    EXPECT_EQ(ioResult(), 22);
    EXPECT_EQ(fake.bytes, before);
    EXPECT_EQ(recordBytes(r), recordBytes(newRaider()));
}

struct ReadCase {
    const char* what;
    void (*arrange)(FakeFile&);
    int16_t slot;
    uint16_t error; // 0: the slot's bytes are read
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

const ReadCase readCases[] = {
    {"read at once", [](FakeFile&) {}, 1, 0},
    {"read in pieces",
     [](FakeFile& f) {
         f.readCalls = {1, 30, 2};
     },
     1, 0},
    {"the file ends inside the slot", [](FakeFile&) {}, 3, ioShortRead},
    {"the file ends past the slot's start, read in pieces",
     [](FakeFile& f) {
         f.readCalls = {3, 3};
     },
     3, ioShortRead},
    {"the read fails",
     [](FakeFile& f) {
         f.readCalls = {20, -5};
     },
     1, 5},
    {"another program locks the slot", [](FakeFile& f) { f.readHeldElsewhere = true; }, 1, 33},
    // One of /proc's files: its reads give bytes, its size says there are none.
    {"a file whose size says it is empty", [](FakeFile& f) { f.sizeOverride = 0; }, 1, ioShortRead},
    {"a file whose size ends inside the slot", [](FakeFile& f) { f.sizeOverride = 139; }, 1,
     ioShortRead},
    {"the size cannot be told", [](FakeFile& f) { f.sizeError = 5; }, 1, 5},
};

class ReadRecordRules : public DataFileRules, public testing::WithParamInterface<ReadCase> {};

// A read that fails leaves the record as it was.
TEST_P(ReadRecordRules, ReadsTheWholeSlotOrLeavesTheRecordAsItWas) {
    const ReadCase& c = GetParam();
    c.arrange(fake);
    VornakilRecord r = newRaider();
    seekSlot(file, c.slot);
    readRecord(file, r);
    EXPECT_EQ(ioResult(), c.error);
    if (c.error == 0)
        EXPECT_EQ(recordBytes(r), before.substr(recordSize, recordSize));
    else
        EXPECT_EQ(recordBytes(r), recordBytes(newRaider()));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadRecordRules, testing::ValuesIn(readCases),
                         [](const auto& row) { return caseName(row.param.what); });

VornakilRecord recordOf(const std::string& bytes) {
    uint8_t b[recordSize];
    std::copy_n(bytes.data(), recordSize, b);
    VornakilRecord r;
    decodeRecord(b, r);
    return r;
}

// What the failed write left in slot 1, and what the put-back leaves there.
struct PutBackCase {
    const char* what;
    std::string (*left)(const std::string& old, const std::string& written);
    uint16_t error; // pending afterwards
    bool oldBack;   // false: the slot is left as the write (or the other program) left it
    int writes;
};

void PrintTo(const PutBackCase& c, std::ostream* os) {
    *os << c.what;
}

const PutBackCase putBackCases[] = {
    {"the whole new record", [](const std::string&, const std::string& w) { return w; }, 0, true,
     1},
    {"its first 10 bytes, the rest old",
     [](const std::string& o, const std::string& w) { return w.substr(0, 10) + o.substr(10); }, 0,
     true, 1},
    {"all but its last byte",
     [](const std::string& o, const std::string& w) { return w.substr(0, 69) + o.substr(69); }, 0,
     true, 1},
    {"the old record: nothing stored", [](const std::string& o, const std::string&) { return o; },
     0, true, 0},
    {"another program's record",
     [](const std::string&, const std::string&) { return std::string(recordSize, 'G'); },
     ioChangedMeanwhile, false, 0},
    // New bytes behind old ones: a write in pieces whose first count was wrong.
    {"the old first half, then the new",
     [](const std::string& o, const std::string& w) { return o.substr(0, 35) + w.substr(35); }, 0,
     true, 1},
    {"the new record with one byte of another's",
     [](const std::string&, const std::string& w) {
         std::string b = w;
         b[40] = 'G';
         return b;
     },
     ioChangedMeanwhile, false, 0},
};

class PutBackRules : public DataFileRules, public testing::WithParamInterface<PutBackCase> {};

TEST_P(PutBackRules, TheOldRecordGoesBackOnlyOverWhatThisRunStored) {
    const PutBackCase& c = GetParam();
    const std::string old = before.substr(recordSize, recordSize);
    const std::string written = recordBytes(newRaider());
    const std::string left = c.left(old, written);
    fake.bytes.replace(recordSize, recordSize, left);
    putBackRecord(file, 1, recordOf(old), newRaider());
    EXPECT_EQ(ioResult(), c.error);
    EXPECT_EQ(fake.bytes.substr(recordSize, recordSize), c.oldBack ? old : left);
    EXPECT_EQ(fake.writes, c.writes);
    EXPECT_EQ(fake.bytes.substr(0, recordSize), before.substr(0, recordSize));
    EXPECT_EQ(fake.bytes.substr(2 * recordSize), before.substr(2 * recordSize));
}

INSTANTIATE_TEST_SUITE_P(Table, PutBackRules, testing::ValuesIn(putBackCases),
                         [](const auto& row) { return caseName(row.param.what); });

TEST_F(DataFileRules, APutBackThatCannotReadTheSlotLeavesItAsItIs) {
    const std::string written = recordBytes(newRaider());
    fake.bytes.replace(recordSize, recordSize, written);
    fake.readBackError = 5;
    putBackRecord(file, 1, newRaider(), raiderRecord({.name = "Other"}));
    EXPECT_EQ(ioResult(), 5);
    EXPECT_EQ(fake.writes, 0);

    // Refused by another program's lock: the slot is that program's.
    fake.readBackError = 0;
    fake.readBackHeldElsewhere = true;
    putBackRecord(file, 1, newRaider(), raiderRecord({.name = "Other"}));
    EXPECT_EQ(ioResult(), ioChangedMeanwhile);
    EXPECT_EQ(fake.writes, 0);
    EXPECT_EQ(fake.bytes.substr(recordSize, recordSize), written);

    fake.readBackHeldElsewhere = false;
    fake.bytes.resize(recordSize + 30); // cut short by another program
    putBackRecord(file, 1, raiderRecord({.name = "Old"}), newRaider());
    EXPECT_EQ(ioResult(), ioChangedMeanwhile);
    EXPECT_EQ(fake.writes, 0);
    EXPECT_EQ(fake.bytes.size(), size_t{recordSize + 30});
}

TEST_F(DataFileRules, LocksTakeTheSlotsSeventyBytesAndOnlyAnotherProgramsLockRefuses) {
    struct Case {
        RangeLock answer;
        bool locked;
    };
    const Case cases[] = {{RangeLock::locked, true},
                          {RangeLock::heldElsewhere, false},
                          {RangeLock::unsupported, true}};
    for (const Case& c : cases) {
        fake.lockAnswer = c.answer;
        fake.lockCalls.clear();
        EXPECT_EQ(tryLockSlot(file, 1, SlotLock::exclusive), c.locked);
        EXPECT_EQ(tryLockSlot(file, 2, SlotLock::shared), c.locked);
        unlockSlot(file, 1);
        ASSERT_EQ(fake.lockCalls.size(), 3u);
        EXPECT_EQ(fake.lockCalls[0].start, 70);
        EXPECT_EQ(fake.lockCalls[0].length, 70);
        EXPECT_TRUE(fake.lockCalls[0].exclusive);
        EXPECT_EQ(fake.lockCalls[1].start, 140);
        EXPECT_FALSE(fake.lockCalls[1].exclusive);
        EXPECT_TRUE(fake.lockCalls[2].unlock);
        EXPECT_EQ(fake.lockCalls[2].start, 70);
        EXPECT_EQ(fake.lockCalls[2].length, 70);
    }
    EXPECT_EQ(ioResult(), 0) << "locks leave the pending error alone";

    file.isOpen = false;
    fake.lockCalls.clear();
    EXPECT_TRUE(tryLockSlot(file, 1, SlotLock::exclusive));
    unlockSlot(file, 1);
    EXPECT_TRUE(fake.lockCalls.empty()) << "a closed file takes no lock";
}

TEST_F(DataFileRules, TheCountIsWholeRecordsOfTheSize) {
    EXPECT_EQ(recordCount(file), 3);
    struct Case {
        int64_t size;
        int32_t count;
    };
    const Case cases[] = {
        {0, 0},
        {139, 1},
        {int64_t{INT32_MAX} * recordSize + 69, INT32_MAX},
        {(int64_t{1} << 31) * recordSize, INT32_MAX},
        {((int64_t{1} << 31) + 1) * recordSize, INT32_MAX},
        {(int64_t{1} << 32) * recordSize, INT32_MAX},
        {((int64_t{1} << 32) + 3) * recordSize + 5, INT32_MAX},
    };
    for (const Case& c : cases) {
        fake.sizeOverride = c.size;
        EXPECT_EQ(recordCount(file), c.count) << c.size;
    }
    EXPECT_EQ(ioResult(), 0);
    fake.sizeError = 5;
    EXPECT_EQ(recordCount(file), 0);
    EXPECT_EQ(ioResult(), 5);
}

TEST_F(DataFileRules, OutputIntoTheDataFileItselfEndsTheRunWithALineOnTheOtherStream) {
    struct Case {
        FileIdentity output, error, dataFile;
        int status;
        int saidOn; // 0: nothing said
        const char* line;
    };
    const FileIdentity data{1, 2, 1}, other{1, 9, 1}, none{};
    const Case cases[] = {
        {none, none, data, 0, 0, nullptr},
        {other, other, data, 0, 0, nullptr},
        {data, none, data, 202, 2, "standard output is VORNAKIL.DAT itself: nothing written"},
        {none, data, data, 202, 1, "standard error is VORNAKIL.DAT itself: nothing written"},
        {data, data, data, 202, 0, nullptr},    // nowhere left to say it
        {{4, 2, 1}, none, data, 0, 0, nullptr}, // the same number on another device
        // A stream whose device the system cannot tell (Wine, for a handed-down file).
        {{0, 2, 1}, none, data, 202, 2, "standard output is VORNAKIL.DAT itself: nothing written"},
        {none, none, none, 0, 0, nullptr}, // no data file at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        fake.output = c.output;
        fake.error = c.error;
        fake.named = c.dataFile;
        said.clear();
        EXPECT_EQ(refuseOutputIntoDataFile(), c.status);
        if (c.saidOn == 0) {
            EXPECT_TRUE(said.empty());
        } else {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].first, c.saidOn);
            EXPECT_EQ(said[0].second, c.line);
        }
    }
    EXPECT_EQ(outputIntoDataFileLine({true, true}),
              "standard output and standard error are VORNAKIL.DAT itself: nothing written");
}

TEST_F(DataFileRules, CloseLetsTheHandleGo) {
    closeDataFile(file);
    EXPECT_TRUE(fake.closed);
    EXPECT_FALSE(file.isOpen);
    EXPECT_EQ(ioResult(), 0);
}

} // namespace
