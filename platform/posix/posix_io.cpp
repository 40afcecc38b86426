#include "posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

// One write of the rest, made again after a signal that came before it moved anything.
Moved writeOnce(int fd, const unsigned char* bytes, size_t size) {
    for (;;) {
        const ssize_t n = write(fd, bytes, size);
        if (n >= 0)
            return {static_cast<size_t>(n), 0, false};
        if (errno != EINTR)
            return {0, static_cast<uint16_t>(errno), false};
    }
}

} // namespace

Transfer writeWhole(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return transferWhole(size,
                         [&](size_t done) { return writeOnce(fd, bytes + done, size - done); });
}
