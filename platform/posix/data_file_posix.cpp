#include "data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "data_file_state.h"
#include "file_primitives.h"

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

// An open interrupted by a signal (a window resized during a slow network open) is made
// again.
int openUninterrupted(const char* path, int flags) {
    int fd;
    do
        fd = open(path, flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool sameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The rule the kernel keeps in sticky folders, kept in every folder by a run that writes:
// a link is followed only where following it cannot be another user's doing, that is when
// it belongs to the user running the program or to the folder's owner. Otherwise anyone
// who may write to the folder could send the write to a file of the runner's choosing.
bool mayFollowForWriting(const struct stat& link) {
    struct stat folder;
    return link.st_uid == geteuid() || (stat(".", &folder) == 0 && link.st_uid == folder.st_uid);
}

// The object the name stands for, open for looking at only (no device is opened, no FIFO
// waits), and what it is: the file a link leads to, when the link may be followed.
// Returns 0, or the error: ioLinkRefused for a link that may not be followed.
uint16_t objectBehindName(const std::string& name, FileAccess access, int& fd, struct stat& st,
                          bool& followed) {
    fd = openUninterrupted(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return static_cast<uint16_t>(errno);
    if (fstat(fd, &st) != 0)
        return static_cast<uint16_t>(errno);
    if (!S_ISLNK(st.st_mode))
        return 0;
    if (access == FileAccess::readWrite && !mayFollowForWriting(st))
        return ioLinkRefused;
    const struct stat link = st;
    followed = true;
    const int target = openUninterrupted(name.c_str(), O_PATH | O_CLOEXEC);
    if (target < 0)
        return static_cast<uint16_t>(errno);
    close(fd);
    fd = target;
    // The name must still be the link that was checked, not one put in its place since.
    struct stat now;
    if (fstatat(AT_FDCWD, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
        return static_cast<uint16_t>(errno);
    if (!sameObject(now, link))
        return ENOENT;
    if (fstat(fd, &st) != 0)
        return static_cast<uint16_t>(errno);
    return 0;
}

// Opens the object checked itself, through its descriptor's name in /proc: the name in the
// folder may have been swapped since (for a FIFO, a device, a link elsewhere), and a serial
// line's or a tape's open has effects of its own. Where /proc is not there, or the object's
// descriptor was the last one free, by the name (a link there not followed unless it was
// checked), and then only the check after the open holds. Closes the object.
int openChecked(int& object, const std::string& name, bool followed, int flags) {
    const std::string self = "/proc/self/fd/" + std::to_string(object);
    int fd = openUninterrupted(self.c_str(), flags);
    const int error = errno;
    const bool noProc = fd < 0 && error == ENOENT && access("/proc/self/fd", F_OK) != 0;
    const bool noDescriptor = fd < 0 && error == EMFILE;
    close(object);
    object = -1;
    if (noProc || noDescriptor)
        return openUninterrupted(name.c_str(), flags | (followed ? 0 : O_NOFOLLOW));
    errno = error;
    return fd;
}

// Opens the regular file the name stands for, without waiting: a FIFO opened for reading
// would wait for a writer. Anything but a regular file is taken as no data file at all, and
// is never opened but to be looked at. The file opened must be the one checked.
uint16_t openRegularFile(const std::string& name, FileAccess access, int& opened) {
    int object = -1;
    struct stat st;
    bool followed = false;
    uint16_t error = objectBehindName(name, access, object, st, followed);
    if (error == 0 && !S_ISREG(st.st_mode))
        error = ENOENT;
    int fd = -1;
    if (error == 0) {
        const int mode = access == FileAccess::readOnly ? O_RDONLY : O_RDWR;
        // Another program's lease (a network file system's delegation, a file server's
        // oplock) makes this open fail at once; the holder has been asked to give it up.
        fd = openChecked(object, name, followed, mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            error = errno == EWOULDBLOCK ? ioLeaseHeld : static_cast<uint16_t>(errno);
    }
    if (object >= 0)
        close(object);
    if (error != 0)
        return error;
    struct stat got;
    if (fstat(fd, &got) != 0)
        error = static_cast<uint16_t>(errno);
    else if (!S_ISREG(got.st_mode) || !sameObject(got, st))
        error = ENOENT;
    const int flags = error == 0 ? fcntl(fd, F_GETFL) : 0;
    if (error == 0 && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0))
        error = static_cast<uint16_t>(errno);
    if (error != 0) {
        close(fd);
        return error;
    }
    opened = fd;
    return 0;
}

} // namespace

void openDataFile(VornakilFile& f, FileAccess access) {
    if (f.isOpen)
        closeDataFile(f);
    std::string name;
    if (!findDataFileName(name)) {
        failWithErrno();
        return;
    }
    int fd = -1;
    if (const uint16_t error = openRegularFile(name, access, fd)) {
        failIo(error);
        return;
    }
    f.handle = fd;
    f.name = name;
    f.isOpen = true;
    f.seekError = 0;
}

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

static Moved moved(ssize_t n) {
    Moved m;
    if (n < 0)
        m.error = static_cast<uint16_t>(errno);
    else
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
    if (stat(name, &st) == 0)
        id = identityOf(st);
    else if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
        return static_cast<uint16_t>(errno);
    return 0;
}

uint16_t dataFileIdentity(FileIdentity& id) {
    id = {};
    std::string name;
    return findDataFileName(name) ? nameIdentity(name.c_str(), id) : 0;
}

uint16_t standardStreamIdentity(int stream, FileIdentity& id) {
    struct stat st;
    id = {};
    if (fstat(stream, &st) == 0 && S_ISREG(st.st_mode))
        id = identityOf(st);
    return 0;
}

} // namespace systemCall
