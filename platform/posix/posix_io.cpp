#include "posix_io.h"

#include <unistd.h>

#include <cerrno>

namespace {

bool never() {
    return false;
}

// The loop both directions share: `call` moves what it can of the rest, starting `done`
// bytes in. A call that moves nothing ends the transfer: the end of the file for a read,
// and for a write, trying again would spin for ever.
template <typename Call> IoOutcome whole(size_t size, Call call, bool (*stop)() = never) {
    IoOutcome o;
    while (o.bytes < size) {
        if (stop()) {
            o.error = EINTR;
            break;
        }
        const ssize_t n = call(o.bytes);
        if (n < 0 && (errno == EINTR || (errno == EAGAIN && stop())))
            continue;
        if (n < 0) {
            o.error = errno;
            break;
        }
        if (n == 0)
            break;
        o.bytes += static_cast<size_t>(n);
        o.shortCount = o.shortCount || o.bytes < size;
    }
    return o;
}

} // namespace

IoOutcome readWhole(int fd, void* buffer, size_t size, off_t offset) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    return whole(size, [&](size_t done) {
        return offset < 0 ? read(fd, bytes + done, size - done)
                          : pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    });
}

IoOutcome writeWhole(int fd, const void* data, size_t size, off_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return whole(size, [&](size_t done) {
        return offset < 0
                   ? write(fd, bytes + done, size - done)
                   : pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    });
}

IoOutcome writeWholeUnless(int fd, const void* data, size_t size, bool (*stop)()) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    return whole(
        size, [&](size_t done) { return write(fd, bytes + done, size - done); }, stop);
}
