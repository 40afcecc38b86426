#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "record.h"

namespace {

uint16_t pendingError = 0;

void fail(uint16_t error) {
    pendingError = error;
}
void failWithErrno() {
    fail(static_cast<uint16_t>(errno));
}

// Reads until size bytes are in or the file ends, going on after a signal: at offset when
// it is not negative, else at the file position, which moves on by the bytes read. Returns
// the bytes read, or -1 with errno set.
ssize_t readFully(int fd, uint8_t* buffer, size_t size, off_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n =
            offset < 0 ? read(fd, buffer + got, size - got)
                       : pread(fd, buffer + got, size - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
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

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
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
    const ssize_t got = readFully(f.handle, bytes, sizeof bytes, -1);
    if (got < 0) {
        failWithErrno();
        return;
    }
    if (got < recordSize) {
        fail(ioShortRead);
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
    size_t put = 0;
    while (put < sizeof bytes) {
        const ssize_t n = write(f.handle, bytes + put, sizeof bytes - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failWithErrno();
            return;
        }
        if (n == 0) {
            fail(ioShortWrite);
            return;
        }
        put += static_cast<size_t>(n);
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
    const ssize_t got = readFully(f.handle, stored, sizeof stored, start);
    if (got < 0) {
        failWithErrno();
        return;
    }
    if (got != recordSize || std::memcmp(stored, bytes, sizeof stored) != 0)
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

std::string runtimeErrorLine(uint16_t error, CodeLocation at) {
    char line[48];
    std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.\r\n", unsigned{error},
                  unsigned{at.segment}, unsigned{at.offset});
    return line;
}

void checkIo(CodeLocation at) {
    if (pendingError == 0)
        return;
    consoleShutdown();
    const std::string line = runtimeErrorLine(pendingError, at);
    writeAll(STDOUT_FILENO, line.data(), line.size());
    _exit(pendingError & 0xFF);
}
