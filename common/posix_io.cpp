/*
 * Transfers a whole buffer through calls that may move less than asked, going on after the bytes
 * already done and trying again on EINTR. A negative offset uses and advances the descriptor's own
 * position; any other goes through pread or pwrite and leaves it alone. Bytes moved before an
 * error stay counted in the outcome.
 */
#include "posix_io.h"

#include <unistd.h>

#include <cerrno>

IoOutcome readWhole(int fd, void* buffer, size_t size, off_t offset) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    IoOutcome o;
    while (o.bytes < size) {
        const ssize_t n = offset < 0 ? read(fd, bytes + o.bytes, size - o.bytes)
                                     : pread(fd, bytes + o.bytes, size - o.bytes,
                                             offset + static_cast<off_t>(o.bytes));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            o.error = errno;
            break;
        }
        // End of file: the count stays short and no error is set.
        if (n == 0)
            break;
        o.bytes += static_cast<size_t>(n);
    }
    return o;
}

IoOutcome writeWhole(int fd, const void* data, size_t size, off_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    IoOutcome o;
    while (o.bytes < size) {
        const ssize_t n = offset < 0 ? write(fd, bytes + o.bytes, size - o.bytes)
                                     : pwrite(fd, bytes + o.bytes, size - o.bytes,
                                              offset + static_cast<off_t>(o.bytes));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            o.error = errno;
            break;
        }
        // Stored nothing: trying again would spin for ever.
        if (n == 0)
            break;
        o.bytes += static_cast<size_t>(n);
    }
    return o;
}
