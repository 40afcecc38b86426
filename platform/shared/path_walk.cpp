#include "path_walk.h"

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
    uint32_t owner;
    std::string spelled;
    size_t stepsAfter; // the steps left once its target's have been taken
};

struct Walk {
    std::vector<Step> steps;               // the next step last
    std::vector<LinkMet> links;            // the innermost last
    int at = walkPrimitives.currentFolder; // the folder the next step is taken in
    int linksFollowed = 0;
    // Of every link that may not be followed, the one met first.
    std::string unsafeLink;
    size_t unsafeDepth = 0; // how many links were met before it
};

void closeHeld(int handle) {
    if (handle >= 0)
        walkPrimitives.close(handle);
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

// Following a link cannot be another user's doing when it belongs to the user running the
// program or to root, or when it leads to an object of its own owner: no user can aim such
// a link at a file that is not already theirs to write.
bool safeToFollow(uint32_t linkOwner, uint32_t reachedOwner) {
    return linkOwner == walkPrimitives.runningUser() || linkOwner == 0 || linkOwner == reachedOwner;
}

// Every link whose target's walk ends at `reached` is judged by what it leads to.
void judgeLinksEndingAt(Walk& w, const StepFacts& reached) {
    while (!w.links.empty() && w.links.back().stepsAfter == w.steps.size()) {
        const LinkMet& link = w.links.back();
        const size_t depth = w.links.size() - 1;
        if (!safeToFollow(link.owner, reached.owner) &&
            (w.unsafeLink.empty() || depth < w.unsafeDepth)) {
            w.unsafeLink = link.spelled;
            w.unsafeDepth = depth;
        }
        w.links.pop_back();
    }
}

// Goes on from the link's target: from "/" when it is absolute, else from the link's folder.
int followLink(Walk& w, int link, const StepFacts& facts, const std::string& spelled) {
    if (++w.linksFollowed > mostLinks)
        return walkPrimitives.tooManyLinks;
    std::string target;
    if (const int error = walkPrimitives.readLink(link, target))
        return error;
    if (target.empty())
        return walkPrimitives.noSuchFile;
    if (target.front() == '/') {
        int root = -1;
        if (const int error = walkPrimitives.openRoot(root))
            return error;
        closeHeld(w.at);
        w.at = root;
    }
    w.links.push_back({facts.owner, spelled, w.steps.size()});
    pushSteps(w.steps, target);
    return 0;
}

// Takes the next step. Returns 0, or the error that ends the walk.
int takeStep(Walk& w, HeldName& walked) {
    const Step step = w.steps.back();
    w.steps.pop_back();
    int child = -1;
    if (const int error = walkPrimitives.openEntry(w.at, step.entry, child))
        return error;
    StepFacts facts;
    if (const int error = walkPrimitives.facts(child, facts)) {
        walkPrimitives.close(child);
        return error;
    }
    if (facts.link) {
        const int error = followLink(w, child, facts, step.spelled);
        walkPrimitives.close(child);
        return error;
    }
    judgeLinksEndingAt(w, facts);
    if (!w.steps.empty()) {
        closeHeld(w.at);
        w.at = child;
        return 0;
    }
    // The last step: its folder stays open beside it, for an open by the entry's name.
    walked.object = child;
    walked.folder = w.at;
    walked.entry = step.entry;
    walked.kind = facts.kind;
    walked.id = facts.id;
    walked.unsafeLink = w.unsafeLink;
    w.at = walkPrimitives.currentFolder;
    return 0;
}

} // namespace

uint16_t walkName(const std::string& name, HeldName& walked) {
    walked = {};
    Walk w;
    pushSteps(w.steps, name);
    int error = w.steps.empty() ? walkPrimitives.noSuchFile : 0;
    while (error == 0 && !w.steps.empty())
        error = takeStep(w, walked);
    closeHeld(w.at);
    if (error != 0)
        closeWalked(walked);
    else
        walked.path = name;
    return static_cast<uint16_t>(error);
}

void closeWalked(HeldName& walked) {
    closeHeld(walked.object);
    closeHeld(walked.folder);
    walked.object = walked.folder = -1;
}
