#include "path_walk.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

// As many links as the kernel itself follows in one name.
constexpr int mostLinks = 40;

// One step still to take: an entry, and the name up to it as the text it came from spelled
// it (the data file's name, or a link's target).
struct Step {
    std::string entry;
    std::string spelled;
};

// A link met on the way, until the walk of its target ends and what it leads to is known.
struct LinkMet {
    uid_t owner;
    std::string spelled;
    size_t stepsAfter; // the steps left once its target's have been taken
};

struct Walk {
    std::vector<Step> steps;    // the next step last
    std::vector<LinkMet> links; // the innermost last
    int at = AT_FDCWD;          // the folder the next step is taken in
    int linksFollowed = 0;
    // Of every link that may not be followed, the one met first.
    std::string unsafeLink;
    size_t unsafeDepth = 0; // how many links were met before it
};

void closeHeld(int fd) {
    if (fd >= 0)
        close(fd);
}

// Pushes the entries of a path so that its first is taken next. A trailing "/" asks for a
// folder, as "." after it does; a path of nothing but "/" is the folder itself.
void pushSteps(std::vector<Step>& steps, const std::string& path) {
    std::vector<Step> ahead;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            ahead.push_back({path.substr(start, end - start), path.substr(0, end)});
        else if (end == path.size() && !path.empty())
            ahead.push_back({".", path});
        start = end + 1;
    }
    steps.insert(steps.end(), ahead.rbegin(), ahead.rend());
}

// The entry opened for looking at only: a link is not followed, a FIFO does not wait and a
// device's open does nothing.
int openStep(int at, const std::string& entry) {
    return openUninterrupted(at, entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

int statOf(int fd, struct stat& st) {
    return statUninterrupted(fd, st) == 0 ? 0 : errno;
}

// The target of the link open as `link`, read from that very descriptor.
int readLinkText(int link, std::string& text) {
    char buffer[PATH_MAX];
    ssize_t n;
    do
        n = readlinkat(link, "", buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    if (static_cast<size_t>(n) == sizeof buffer)
        return ENAMETOOLONG;
    text.assign(buffer, static_cast<size_t>(n));
    return 0;
}

// Following a link cannot be another user's doing when it belongs to the user running the
// program or to root, or when it leads to an object of its own owner: no user can aim such
// a link at a file that is not already theirs to write.
bool safeToFollow(uid_t linkOwner, uid_t reachedOwner) {
    return linkOwner == geteuid() || linkOwner == 0 || linkOwner == reachedOwner;
}

// Every link whose target's walk ends at `reached` is judged by what it leads to.
void judgeLinksEndingAt(Walk& w, const struct stat& reached) {
    while (!w.links.empty() && w.links.back().stepsAfter == w.steps.size()) {
        const LinkMet& link = w.links.back();
        const size_t depth = w.links.size() - 1;
        if (!safeToFollow(link.owner, reached.st_uid) &&
            (w.unsafeLink.empty() || depth < w.unsafeDepth)) {
            w.unsafeLink = link.spelled;
            w.unsafeDepth = depth;
        }
        w.links.pop_back();
    }
}

// Goes on from the link's target: from "/" when it is absolute, else from the link's folder.
int followLink(Walk& w, int link, const struct stat& st, const std::string& spelled) {
    if (++w.linksFollowed > mostLinks)
        return ELOOP;
    std::string target;
    if (const int error = readLinkText(link, target))
        return error;
    if (target.empty())
        return ENOENT;
    if (target.front() == '/') {
        const int root = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (root < 0)
            return errno;
        closeHeld(w.at);
        w.at = root;
    }
    w.links.push_back({st.st_uid, spelled, w.steps.size()});
    pushSteps(w.steps, target);
    return 0;
}

// Takes the next step. Returns 0, or the error that ends the walk.
int takeStep(Walk& w, WalkedName& walked) {
    const Step step = w.steps.back();
    w.steps.pop_back();
    const int child = openStep(w.at, step.entry);
    if (child < 0)
        return errno;
    struct stat st;
    if (const int error = statOf(child, st)) {
        close(child);
        return error;
    }
    if (S_ISLNK(st.st_mode)) {
        const int error = followLink(w, child, st, step.spelled);
        close(child);
        return error;
    }
    judgeLinksEndingAt(w, st);
    if (!w.steps.empty()) {
        closeHeld(w.at);
        w.at = child;
        return 0;
    }
    // The last step: its folder stays open beside it, for an open by the entry's name.
    walked.object = child;
    walked.folder = w.at;
    walked.entry = step.entry;
    walked.st = st;
    walked.unsafeLink = w.unsafeLink;
    w.at = AT_FDCWD;
    return 0;
}

} // namespace

int openUninterrupted(int at, const char* path, int flags) {
    int fd;
    do
        fd = openat(at, path, flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int statUninterrupted(int fd, struct stat& st) {
    int result;
    do
        result = fstat(fd, &st);
    while (result != 0 && errno == EINTR);
    return result;
}

int walkName(const std::string& name, WalkedName& walked) {
    walked = {};
    Walk w;
    pushSteps(w.steps, name);
    int error = w.steps.empty() ? ENOENT : 0;
    while (error == 0 && !w.steps.empty())
        error = takeStep(w, walked);
    closeHeld(w.at);
    if (error != 0)
        closeWalked(walked);
    return error;
}

void closeWalked(WalkedName& walked) {
    closeHeld(walked.object);
    closeHeld(walked.folder);
    walked.object = walked.folder = -1;
}
