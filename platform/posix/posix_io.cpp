#include "posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

bool never() {
    return false;
}

// One write of the rest, made again after a signal that came before it moved anything,
// unless stop() holds by then.
Moved writeOnce(int fd, const unsigned char* bytes, size_t size, bool (*stop)()) {
    for (;;) {
        if (stop())
            return {0, EINTR, false};
        const ssize_t n = write(fd, bytes, size);
        if (n >= 0)
            return {static_cast<size_t>(n), 0, false};
        if (errno == EINTR || (errno == EAGAIN && stop()))
            continue;
        return {0, static_cast<uint16_t>(errno), false};
    }
}

} // namespace

Transfer writeWhole(int fd, const void* data, size_t size) {
    return writeWholeUnless(fd, data, size, never);
}

Transfer writeWholeUnless(int fd, const void* data, size_t size, bool (*stop)()) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return transferWhole(
        size, [&](size_t done) { return writeOnce(fd, bytes + done, size - done, stop); });
}
