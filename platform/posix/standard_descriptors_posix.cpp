#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_primitives.h"
#include "posix_io.h"

namespace {

const char* const descriptorNames[] = {"standard input", "standard output", "standard error"};

void reportFailure(int fd, int error) {
    const std::string line =
        std::string(program_invocation_short_name) + ": " + descriptorNames[fd] +
        " is closed and /dev/null cannot be opened: " + std::strerror(error) + "\n";
    // When standard error is the one that failed, this finds it closed and writes nothing.
    writeWhole(STDERR_FILENO, line.data(), line.size());
}

} // namespace

int openStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Every lower descriptor is open by now, so the open takes this one.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            const int error = errno;
            reportFailure(fd, error);
            return error;
        }
        if (opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
    return 0;
}

void systemCall::sayOnStandardStream(int stream, const char* text) {
    const std::string line = std::string(program_invocation_short_name) + ": " + text + "\n";
    writeWhole(stream, line.data(), line.size());
}
