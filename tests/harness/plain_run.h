// Runs a program without a terminal, the way scripts and service managers start it: each
// standard descriptor closed, on a file, on a descriptor of the test's, or caught for the
// test to read; under limits on open descriptors and on file size. Waits for the end
// without sleeping a fixed time; a program still running at the timeout is killed.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "pty_harness.h"

struct StandardStream {
    enum class Kind { caught, closed, path, descriptor };
    Kind kind = Kind::caught;
    std::string path; // Kind::path: opened for reading as descriptor 0, else for writing
    int fd = -1;      // Kind::descriptor: given to the program as it is
};

inline StandardStream closedStream() {
    return {StandardStream::Kind::closed, "", -1};
}
inline StandardStream streamOnPath(std::string path) {
    return {StandardStream::Kind::path, std::move(path), -1};
}
inline StandardStream streamOnDescriptor(int fd) {
    return {StandardStream::Kind::descriptor, "", fd};
}

struct PlainOptions {
    std::vector<std::string> args; // after the program's name
    std::vector<std::string> env;  // "NAME=value" sets or replaces, "NAME" removes
    std::string workDir;           // empty: the test's own
    StandardStream in = streamOnPath("/dev/null");
    StandardStream out;              // caught
    StandardStream err;              // caught
    std::optional<rlim_t> openFiles; // RLIMIT_NOFILE, the soft limit
    std::optional<rlim_t> fileSize;  // RLIMIT_FSIZE in bytes, the soft limit
};

struct PlainResult {
    bool started = false; // false: the test failed to set the run up
    bool hung = false;    // still running at the timeout, then killed
    int status = -1;      // the exit code, or 128 + the signal that ended it
    std::string out;      // what a caught descriptor received
    std::string err;
    std::chrono::microseconds cpu{0}; // user and system time of the program
};

// path is used as given, not searched for in PATH. The program's other descriptors are
// closed, so a limit on descriptors counts from 3.
PlainResult runPlain(const std::string& path, const PlainOptions& options,
                     std::chrono::milliseconds timeout = defaultTimeout);
