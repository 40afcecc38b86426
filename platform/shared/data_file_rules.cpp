// The data file's operations, over the platform's calls: what is checked, retried and
// reported is decided here and nowhere else.
#include <cstdint>
#include <cstring>

#include "data_file.h"
#include "data_file_state.h"
#include "file_primitives.h"
#include "standard_descriptors.h"

FilePrimitives filePrimitives = {systemCall::seekTo,
                                 systemCall::position,
                                 systemCall::size,
                                 systemCall::readHere,
                                 systemCall::writeHere,
                                 systemCall::readAt,
                                 systemCall::sync,
                                 systemCall::reserve,
                                 systemCall::lockRange,
                                 systemCall::unlockRange,
                                 systemCall::closeFile,
                                 systemCall::identity,
                                 systemCall::nameIdentity,
                                 foundDataFileIdentity,
                                 systemCall::standardStreamIdentity,
                                 systemCall::sayOnStandardStream};

namespace {

// Records a call's error, if it failed. True when it did.
bool recordFailure(uint16_t error) {
    if (error != 0)
        failIo(error);
    return error != 0;
}

// The file open is the one the name leads to: a game that saves by writing a new file and
// renaming it over the name has left this one unlinked, and whatever is written to it is
// lost. Records ioChangedMeanwhile when it is not, or the error of a look that failed;
// true when it is.
bool stillNamed(const VornakilFile& f) {
    FileIdentity open, named;
    if (recordFailure(filePrimitives.identity(f.handle, open)) ||
        recordFailure(filePrimitives.nameIdentity(f.name.c_str(), named)))
        return false;
    if (open.links > 0 && sameFile(open, named))
        return true;
    failIo(ioChangedMeanwhile);
    return false;
}

int64_t slotStart(int16_t slot) {
    return int64_t{slot} * recordSize;
}

// The slot holds what writes of `written` over `old` can have left: each byte the old one or
// the new one. A write in pieces whose counts were wrong may have stored any of its pieces,
// in any order; a byte that is neither is another program's.
bool heldByOwnWrite(const uint8_t* slot, const uint8_t* old, const uint8_t* written) {
    for (size_t i = 0; i < recordSize; ++i)
        if (slot[i] != old[i] && slot[i] != written[i])
            return false;
    return true;
}

} // namespace

int32_t recordCount(VornakilFile& f) {
    if (!requireOpen(f))
        return 0;
    int64_t size = 0;
    if (recordFailure(filePrimitives.size(f.handle, size)))
        return 0;
    // Counted in 64 bits: a file of 2^31 records or more counts as the most there can be.
    const int64_t count = size / recordSize;
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

void seekSlot(VornakilFile& f, int16_t slot) {
    if (!requireOpen(f))
        return;
    const int64_t start = int32_t{slot} * recordSize;
    const uint16_t error = filePrimitives.seekTo(f.handle, start);
    recordFailure(error);
    f.seekError = error;
    if (error == 0)
        f.position = start;
}

// A read that fails leaves the record as it was, so a failed read never shows half of one
// record and half of another. A record the file's size does not hold is not read: a file
// whose reads give more than its size says (one of /proc's) holds no records.
void readRecord(VornakilFile& f, VornakilRecord& r) {
    f.readHeldElsewhere = false;
    if (!requireOpen(f) || !positionKnown(f))
        return;
    int64_t size = 0;
    if (recordFailure(filePrimitives.size(f.handle, size)))
        return;
    if (size < f.position + recordSize) {
        failIo(ioShortRead);
        return;
    }
    uint8_t bytes[recordSize];
    const Transfer got = transferWhole(sizeof bytes, [&](size_t done) {
        return filePrimitives.readHere(f.handle, bytes + done, sizeof bytes - done);
    });
    f.position += static_cast<int64_t>(got.bytes);
    f.readHeldElsewhere = got.heldElsewhere;
    if (recordFailure(got.error))
        return;
    if (got.bytes != sizeof bytes) {
        failIo(ioShortRead);
        return;
    }
    decodeRecord(bytes, r);
}

void writeRecord(VornakilFile& f, const VornakilRecord& r) {
    f.writeMayBeTorn = false;
    if (!requireOpen(f) || !positionKnown(f))
        return;
    uint8_t bytes[recordSize];
    encodeRecord(r, bytes);
    int64_t start = 0;
    if (recordFailure(filePrimitives.position(f.handle, start)) || !stillNamed(f))
        return;
    // Whatever could cut the write short is ruled out before its first byte: a write that
    // stores part of the record is never begun.
    if (recordFailure(filePrimitives.reserve(f.handle, start, recordSize)))
        return;
    // The write never makes the file longer: a file cut short since the slot was read
    // (the game saving by truncating it) is another program's doing, and nothing is
    // written. The last look before the write, so that only a cut inside the write call
    // itself, which no program can see, goes unnoticed.
    int64_t size = 0;
    if (recordFailure(filePrimitives.size(f.handle, size)))
        return;
    if (size < start + recordSize) {
        failIo(ioChangedMeanwhile);
        return;
    }
    // After a short count the rest goes where the count says the record has got to, not
    // wherever the system left the position: so whatever the counts, each byte of the slot
    // holds the old record's byte or the new one's.
    const Transfer put = transferWhole(sizeof bytes, [&](size_t done) {
        if (done > 0)
            if (const uint16_t error =
                    filePrimitives.seekTo(f.handle, start + static_cast<int64_t>(done)))
                return Moved{0, error, false};
        return filePrimitives.writeHere(f.handle, bytes + done, sizeof bytes - done);
    });
    f.position = start + static_cast<int64_t>(put.bytes);
    // Another program holds the slot: a refused call stores nothing, so only the calls
    // before it can have stored part of the record.
    if (put.heldElsewhere) {
        f.writeMayBeTorn = put.bytes > 0;
        failIo(put.bytes > 0 ? ioChangedMeanwhile : ioHeldElsewhere);
        return;
    }
    if (put.error != 0 || put.bytes != sizeof bytes) {
        f.writeMayBeTorn = true;
        failIo(put.error != 0 ? put.error : ioShortWrite);
        return;
    }
    // Only a record on disk counts as written.
    if (recordFailure(filePrimitives.sync(f.handle))) {
        f.writeMayBeTorn = true;
        return;
    }
    // A count the system gives for bytes it did not store at the position (or stored
    // elsewhere) would pass a mix of two records off as written: read the record back.
    // Where every call stored what it was asked to, another record there is another
    // program's.
    uint8_t stored[recordSize];
    const Transfer got = transferWhole(sizeof stored, [&](size_t done) {
        return filePrimitives.readAt(f.handle, stored + done, sizeof stored - done,
                                     start + static_cast<int64_t>(done));
    });
    // The record is on disk, but another program holds the slot now: what it holds cannot
    // be told, nor that it is still this run's.
    if (got.heldElsewhere) {
        failIo(ioChangedMeanwhile);
        return;
    }
    if (recordFailure(got.error))
        return;
    if (got.bytes != sizeof stored || std::memcmp(stored, bytes, sizeof stored) != 0) {
        f.writeMayBeTorn = put.shortCount;
        failIo(put.shortCount ? ioShortWrite : ioChangedMeanwhile);
    } else {
        // Saved over while the record went to disk: the game's file is left as it is.
        stillNamed(f);
    }
}

void putBackRecord(VornakilFile& f, int16_t slot, const VornakilRecord& old,
                   const VornakilRecord& written) {
    if (!requireOpen(f))
        return;
    uint8_t oldBytes[recordSize], writtenBytes[recordSize], now[recordSize];
    encodeRecord(old, oldBytes);
    encodeRecord(written, writtenBytes);
    const int64_t start = slotStart(slot);
    const Transfer got = transferWhole(sizeof now, [&](size_t done) {
        return filePrimitives.readAt(f.handle, now + done, sizeof now - done,
                                     start + static_cast<int64_t>(done));
    });
    // What the slot holds cannot be told: it is left as it is. Held by another program, it
    // is that program's.
    if (recordFailure(got.heldElsewhere ? ioChangedMeanwhile : got.error))
        return;
    if (got.bytes != sizeof now || !heldByOwnWrite(now, oldBytes, writtenBytes)) {
        failIo(ioChangedMeanwhile);
        return;
    }
    if (std::memcmp(now, oldBytes, sizeof now) == 0)
        return;
    seekSlot(f, slot);
    writeRecord(f, old);
}

void closeDataFile(VornakilFile& f) {
    if (!requireOpen(f))
        return;
    // After a close the handle is gone, whatever the close reports.
    recordFailure(filePrimitives.close(f.handle));
    f.seekError = 0;
    f.position = 0;
    f.handle = -1;
    f.name.clear();
    f.isOpen = false;
}

bool tryLockSlot(VornakilFile& f, int16_t slot, SlotLock kind) {
    if (!f.isOpen)
        return true;
    // A file system that takes no locks leaves the run to go on unlocked, as it would
    // without locks at all.
    return filePrimitives.lockRange(f.handle, slotStart(slot), recordSize,
                                    kind == SlotLock::exclusive) != RangeLock::heldElsewhere;
}

void unlockSlot(VornakilFile& f, int16_t slot) {
    if (f.isOpen)
        filePrimitives.unlockRange(f.handle, slotStart(slot), recordSize);
}

StreamsOnDataFile standardStreamsOnDataFile() {
    StreamsOnDataFile on;
    FileIdentity data;
    if (filePrimitives.dataFileIdentity(data) != 0 || (data.device == 0 && data.file == 0))
        return on;
    // A system that cannot tell a handed-down stream's volume gives 0 for it: the file's
    // number alone decides then.
    const auto isDataFile = [&](int stream) {
        FileIdentity id;
        return filePrimitives.standardStreamIdentity(stream, id) == 0 &&
               (sameFile(id, data) || (id.device == 0 && id.file != 0 && id.file == data.file));
    };
    on.output = isDataFile(1);
    on.error = isDataFile(2);
    return on;
}

std::string outputIntoDataFileLine(const StreamsOnDataFile& on) {
    const char* const stream = on.output && on.error ? "standard output and standard error are"
                               : on.output           ? "standard output is"
                                                     : "standard error is";
    return std::string(stream) + " VORNAKIL.DAT itself: nothing written";
}

int refuseOutputIntoDataFile() {
    const StreamsOnDataFile on = standardStreamsOnDataFile();
    if (!on.output && !on.error)
        return 0;
    if (!on.output || !on.error)
        filePrimitives.sayOnStandardStream(on.output ? 2 : 1, outputIntoDataFileLine(on).c_str());
    return outputIntoDataFileStatus;
}
