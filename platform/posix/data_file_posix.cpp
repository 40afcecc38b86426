#include "data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data_file_state.h"
#include "posix_io.h"

namespace {

void failWithErrno() {
    failIo(static_cast<uint16_t>(errno));
}

constexpr std::string_view upperCaseDataFileName = "VORNAKIL.DAT";
constexpr std::string_view lowerCaseDataFileName = "vornakil.dat";

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

// What a name stands for. A directory, a device or a link that leads nowhere is passed
// over, so that it never hides the file under another spelling; a name that cannot be
// looked at (an I/O error, say) ends the search, with errno set.
enum class NameHolds { file, other, unknown };

NameHolds whatNameHolds(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0)
        return S_ISREG(st.st_mode) ? NameHolds::file : NameHolds::other;
    return errno == ENOENT || errno == ELOOP ? NameHolds::other : NameHolds::unknown;
}

// The directory entry to open: the exact name, else "VORNAKIL.DAT", else of the entries
// whose names match without regard to case the first in byte order; only regular files
// (or links to them) count. The names are tried first so that a directory that may be
// searched but not listed still gives the file up; there "vornakil.dat", the spelling a
// tool that lowers names leaves, is tried as well. Returns false with errno set when there
// is none.
bool findDataFileName(std::string& found) {
    for (const std::string_view name : {dataFileName, upperCaseDataFileName}) {
        found = name;
        const NameHolds holds = whatNameHolds(found);
        if (holds != NameHolds::other)
            return holds == NameHolds::file;
    }

    DIR* dir = opendir(".");
    if (dir == nullptr) {
        const int listError = errno;
        found = lowerCaseDataFileName;
        const NameHolds holds = whatNameHolds(found);
        if (holds == NameHolds::other)
            errno = listError;
        return holds == NameHolds::file;
    }
    std::vector<std::string> candidates;
    errno = 0;
    while (const dirent* entry = readdir(dir))
        if (sameNameIgnoringCase(entry->d_name, dataFileName))
            candidates.emplace_back(entry->d_name);
    const int readError = errno;
    closedir(dir);
    if (readError != 0) {
        errno = readError;
        return false;
    }
    // Upper case sorts before lower case, so byte order puts "VORNAKIL.DAT" first.
    std::sort(candidates.begin(), candidates.end());
    for (const std::string& name : candidates) {
        found = name;
        const NameHolds holds = whatNameHolds(found);
        if (holds != NameHolds::other)
            return holds == NameHolds::file;
    }
    errno = ENOENT;
    return false;
}

int closeAndFail(int fd, int error) {
    close(fd);
    errno = error;
    return -1;
}

// Opens a regular file without waiting: a FIFO opened for reading would wait for a writer.
int openRegularFile(const std::string& name, FileAccess access) {
    // Anything but a regular file is taken as no data file at all; a device is not even
    // opened. The check after the open covers an entry replaced in between.
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = ENOENT;
        return -1;
    }
    const int mode = access == FileAccess::readOnly ? O_RDONLY : O_RDWR;
    const int fd = open(name.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0)
        return closeAndFail(fd, errno);
    if (!S_ISREG(st.st_mode))
        return closeAndFail(fd, ENOENT);
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        return closeAndFail(fd, errno);
    return fd;
}

} // namespace

void openDataFile(VornakilFile& f, FileAccess access) {
    if (f.isOpen)
        closeDataFile(f);
    f.recordSize = ::recordSize;
    std::string name;
    if (!findDataFileName(name)) {
        failWithErrno();
        return;
    }
    const int fd = openRegularFile(name, access);
    if (fd < 0) {
        failWithErrno();
        return;
    }
    f.handle = fd;
    f.isOpen = true;
    f.seekError = 0;
}

int32_t recordCount(VornakilFile& f) {
    if (!requireOpen(f))
        return 0;
    struct stat st;
    if (fstat(f.handle, &st) != 0) {
        failWithErrno();
        return 0;
    }
    return static_cast<int32_t>(st.st_size / recordSize);
}

void seekSlot(VornakilFile& f, int16_t slot) {
    if (!requireOpen(f))
        return;
    const int32_t position = int32_t{slot} * recordSize;
    if (lseek(f.handle, position, SEEK_SET) < 0) {
        failWithErrno();
        f.seekError = pendingIoError();
        return;
    }
    f.seekError = 0;
}

// A read that fails leaves the record as it was, so a failed read never shows half of one
// record and half of another.
void readRecord(VornakilFile& f, VornakilRecord& r) {
    if (!requireOpen(f) || !positionKnown(f))
        return;
    uint8_t bytes[recordSize];
    const IoOutcome got = readWhole(f.handle, bytes, sizeof bytes);
    if (!complete(got, sizeof bytes)) {
        failIo(got.error != 0 ? static_cast<uint16_t>(got.error) : ioShortRead);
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
    const off_t start = lseek(f.handle, 0, SEEK_CUR);
    if (start < 0) {
        failWithErrno();
        return;
    }
    const IoOutcome put = writeWhole(f.handle, bytes, sizeof bytes);
    if (!complete(put, sizeof bytes)) {
        f.writeMayBeTorn = true;
        failIo(put.error != 0 ? static_cast<uint16_t>(put.error) : ioShortWrite);
        return;
    }
    // Only a record on disk counts as written.
    while (fdatasync(f.handle) != 0) {
        if (errno != EINTR) {
            f.writeMayBeTorn = true;
            failWithErrno();
            return;
        }
    }
    // A count the system gives for bytes it did not store at the position (or stored
    // elsewhere) would pass a mix of two records off as written: read the record back.
    // Where every call stored what it was asked to, another record there is another
    // program's.
    uint8_t stored[recordSize];
    const IoOutcome got = readWhole(f.handle, stored, sizeof stored, start);
    if (got.error != 0) {
        failIo(static_cast<uint16_t>(got.error));
    } else if (got.bytes != sizeof stored || std::memcmp(stored, bytes, sizeof stored) != 0) {
        f.writeMayBeTorn = put.shortCount;
        failIo(put.shortCount ? ioShortWrite : ioChangedMeanwhile);
    }
}

void closeDataFile(VornakilFile& f) {
    if (!requireOpen(f))
        return;
    // After close the handle is gone whatever it reports; EINTR is no failure on Linux.
    if (close(f.handle) != 0 && errno != EINTR)
        failWithErrno();
    f.seekError = 0;
    f.handle = -1;
    f.isOpen = false;
}

namespace {

bool setSlotLock(VornakilFile& f, int16_t slot, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t{slot} * recordSize;
    lock.l_len = recordSize;
    return fcntl(f.handle, F_OFD_SETLK, &lock) == 0;
}

} // namespace

bool tryLockSlot(VornakilFile& f, int16_t slot, SlotLock kind) {
    if (!f.isOpen)
        return true;
    if (setSlotLock(f, slot, kind == SlotLock::shared ? F_RDLCK : F_WRLCK))
        return true;
    // Any other refusal (ENOLCK, EINVAL, EOPNOTSUPP on a file system without locks) leaves
    // the run to go on unlocked, as it would without locks at all.
    return errno != EAGAIN && errno != EACCES;
}

void unlockSlot(VornakilFile& f, int16_t slot) {
    if (f.isOpen)
        setSlotLock(f, slot, F_UNLCK);
}
