#include "datafile.h"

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

#include "posix_io.h"

namespace {

uint16_t pendingError = 0;

void fail(uint16_t error) {
    pendingError = error;
}
void failWithErrno() {
    fail(static_cast<uint16_t>(errno));
}

// After a failed seek a read or a write would take whichever slot the last transfer left
// the position at (slot 0 after the open), so until a seek succeeds they fail as it did.
bool positionKnown(const VornakilFile& f) {
    if (f.seekError == 0)
        return true;
    fail(f.seekError);
    return false;
}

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

// The directory entry to open: the exact name when it is there, otherwise of the entries
// whose names match without regard to case "VORNAKIL.DAT", else the first in byte order.
// Returns false with errno set when there is none.
bool findDataFileName(std::string& found) {
    struct stat st;
    if (lstat(std::string(dataFileName).c_str(), &st) == 0) {
        found = dataFileName;
        return true;
    }
    if (errno != ENOENT)
        return false;

    DIR* dir = opendir(".");
    if (dir == nullptr)
        return false;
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
    if (candidates.empty()) {
        errno = ENOENT;
        return false;
    }
    // Upper case sorts before lower case, so byte order puts "VORNAKIL.DAT" first.
    found = *std::min_element(candidates.begin(), candidates.end());
    return true;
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

bool requireOpen(const VornakilFile& f) {
    if (!f.isOpen)
        fail(ioNotOpen);
    return f.isOpen;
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
        f.seekError = pendingError;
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
        fail(got.error != 0 ? static_cast<uint16_t>(got.error) : ioShortRead);
        return;
    }
    decodeRecord(bytes, r);
}

void writeRecord(VornakilFile& f, const VornakilRecord& r) {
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
        fail(put.error != 0 ? static_cast<uint16_t>(put.error) : ioShortWrite);
        return;
    }
    // Only a record on disk counts as written.
    while (fdatasync(f.handle) != 0) {
        if (errno != EINTR) {
            failWithErrno();
            return;
        }
    }
    // A count the system gives for bytes it did not store at the position (or stored
    // elsewhere) would pass a mix of two records off as written: read the record back.
    uint8_t stored[recordSize];
    const IoOutcome got = readWhole(f.handle, stored, sizeof stored, start);
    if (got.error != 0)
        fail(static_cast<uint16_t>(got.error));
    else if (got.bytes != sizeof stored || std::memcmp(stored, bytes, sizeof stored) != 0)
        fail(ioShortWrite);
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

uint16_t ioResult() {
    const uint16_t error = pendingError;
    pendingError = 0;
    return error;
}

uint16_t pendingIoError() {
    return pendingError;
}
