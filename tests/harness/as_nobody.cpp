#include "as_nobody.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string setpriv = "/usr/bin/setpriv";

struct ReadableCopies {
    std::string dir; // empty until the first copy; then the folder, removed at exit
    ~ReadableCopies() {
        std::error_code ignored;
        if (!dir.empty())
            fs::remove_all(dir, ignored);
    }
};

// A copy of programPath(program) that nobody may read and run, or the reason there is none.
std::string readableCopy(std::string_view program, std::string& error) {
    static ReadableCopies copies;
    if (copies.dir.empty()) {
        std::string pattern = fs::temp_directory_path() / "vornakil-as-nobody-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            error = std::string("cannot make a folder for the copies: ") + std::strerror(errno);
            return "";
        }
        copies.dir = pattern;
    }
    std::error_code failed;
    fs::permissions(copies.dir, fs::perms(0755), failed);
    const std::string copy = copies.dir + "/" + std::string(program);
    if (!failed && !fs::exists(copy)) {
        fs::copy_file(programPath(program), copy, failed);
        if (!failed)
            fs::permissions(copy, fs::perms(0755), failed);
    }
    if (failed) {
        error = "cannot copy " + programPath(program) + " to " + copy + ": " + failed.message();
        return "";
    }
    return copy;
}

} // namespace

std::string asNobodySkipReason() {
    if (geteuid() != 0)
        return "changing to another user needs root";
    if (access(setpriv.c_str(), X_OK) != 0)
        return "running as another user needs setpriv (Debian: util-linux)";
    return "";
}

testing::AssertionResult startAsNobody(PtySession& session, std::string_view program,
                                       const PtyOptions& options) {
    std::string error;
    const std::string copy = readableCopy(program, error);
    if (copy.empty())
        return testing::AssertionFailure() << error;
    PtyOptions o = options;
    o.args = {"--reuid=65534", "--regid=65534", "--clear-groups"};
    o.args.insert(o.args.end(), programLauncher().begin(), programLauncher().end());
    o.args.push_back(copy);
    o.args.insert(o.args.end(), options.args.begin(), options.args.end());
    return session.start(setpriv, o);
}
