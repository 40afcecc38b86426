// The data file's calls on a POSIX system but the open's (data_file_open_posix.cpp).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_primitives.h"
#include "server_listing.h"

namespace systemCall {

static uint16_t errnoOr(bool ok) {
    return ok ? 0 : static_cast<uint16_t>(errno);
}

// A call interrupted by a signal is made again.
template <typename Call> static ssize_t unlessInterrupted(Call call) {
    ssize_t n;
    do
        n = call();
    while (n < 0 && errno == EINTR);
    return n;
}

// An SMB share's server enforces the locks its clients take: a read or write of a range
// another node (or another open on this one) holds is refused, and the cifs client answers
// EACCES. On an open file little else gives it (an NFS server that no longer grants the
// access), and that too is a read or write refused with nothing moved.
Moved failedTransfer(uint32_t error) {
    Moved m;
    m.error = static_cast<uint16_t>(error);
    m.heldElsewhere = error == EACCES;
    return m;
}

static Moved moved(ssize_t n) {
    if (n < 0)
        return failedTransfer(static_cast<uint32_t>(errno));
    Moved m;
    m.bytes = static_cast<size_t>(n);
    return m;
}

uint16_t seekTo(int fd, int64_t offset) {
    return errnoOr(lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0);
}

uint16_t position(int fd, int64_t& offset) {
    const off_t at = lseek(fd, 0, SEEK_CUR);
    offset = at;
    return errnoOr(at >= 0);
}

uint16_t size(int fd, int64_t& bytes) {
    struct stat st;
    const bool ok = fstat(fd, &st) == 0;
    bytes = ok ? st.st_size : 0;
    return errnoOr(ok);
}

Moved readHere(int fd, uint8_t* bytes, size_t size) {
    return moved(unlessInterrupted([&] { return read(fd, bytes, size); }));
}

Moved writeHere(int fd, const uint8_t* bytes, size_t size) {
    return moved(unlessInterrupted([&] { return write(fd, bytes, size); }));
}

Moved readAt(int fd, uint8_t* bytes, size_t size, int64_t offset) {
    return moved(unlessInterrupted([&] { return pread(fd, bytes, size, offset); }));
}

uint16_t sync(int fd) {
    return errnoOr(unlessInterrupted([&] { return fdatasync(fd); }) == 0);
}

// A write past the file size limit stores what fits below it and fails: the range must lie
// wholly below the limit before the first byte goes. Blocks are set aside without changing
// the size, so a hole filled by the write cannot meet a full disk halfway.
uint16_t reserve(int fd, int64_t start, int64_t length) {
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<uint64_t>(start + length) > limit.rlim_cur)
        return EFBIG;
    if (unlessInterrupted([&] {
            return fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(start),
                             static_cast<off_t>(length));
        }) == 0)
        return 0;
    // A file system that sets no blocks aside (or a file that is not on a disk) leaves the
    // write to find out.
    return errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL || errno == ENODEV
               ? 0
               : static_cast<uint16_t>(errno);
}

static bool setRangeLock(int fd, int64_t start, int64_t length, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(start);
    lock.l_len = static_cast<off_t>(length);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

RangeLock lockRange(int fd, int64_t start, int64_t length, bool exclusive) {
    if (setRangeLock(fd, start, length, exclusive ? F_WRLCK : F_RDLCK))
        return RangeLock::locked;
    // ENOLCK, EINVAL, EOPNOTSUPP: a file system without locks.
    return errno == EAGAIN || errno == EACCES ? RangeLock::heldElsewhere : RangeLock::unsupported;
}

void unlockRange(int fd, int64_t start, int64_t length) {
    setRangeLock(fd, start, length, F_UNLCK);
}

// EINTR is no failure on Linux: the descriptor is gone all the same.
uint16_t closeFile(int fd) {
    return errnoOr(close(fd) == 0 || errno == EINTR);
}

static FileIdentity identityOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
            static_cast<uint64_t>(st.st_nlink)};
}

uint16_t identity(int fd, FileIdentity& id) {
    struct stat st;
    const bool ok = fstat(fd, &st) == 0;
    if (ok)
        id = identityOf(st);
    return errnoOr(ok);
}

uint16_t nameIdentity(const char* name, FileIdentity& id) {
    struct stat st;
    id = {};
    int result;
    do
        result = stat(name, &st);
    while (result != 0 && errno == EINTR);
    if (result == 0) {
        id = identityOf(st);
        // A network share's client may still see the file another node renamed away.
        Listed on = Listed::asLooked;
        uint64_t listed = 0;
        if (const int error = serverListing(name, st, on, listed))
            return static_cast<uint16_t>(error);
        if (on == Listed::otherFile)
            id.file = listed;
        else if (on == Listed::noFile)
            id = {};
    } else if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
        return static_cast<uint16_t>(errno);
    }
    return 0;
}

uint16_t standardStreamIdentity(int stream, FileIdentity& id) {
    struct stat st;
    id = {};
    if (fstat(stream, &st) == 0 && S_ISREG(st.st_mode))
        id = identityOf(st);
    return 0;
}

} // namespace systemCall
