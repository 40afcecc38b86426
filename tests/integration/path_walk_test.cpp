// The walk to the data file over a file system held in memory: which links a run that
// writes may follow (by their owners and what they lead to), which one is named when
// several may not, and where the walk gives up. For a system whose names may be links.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "case_name.h"
#include "path_walk.h"

namespace {

constexpr uint32_t me = 1000, other = 2000, root = 0;
constexpr int noSuchFile = 2, tooManyLinks = 40;
constexpr int currentFolder = -100;

struct Node {
    ObjectKind kind = ObjectKind::regular;
    uint32_t owner = me;
    bool link = false;
    std::string target;
};

std::map<std::string, Node> tree;
std::vector<std::string> handles; // the path each handle stands for
std::vector<bool> open;

// The folder the walk starts in is /home/me.
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

int handleFor(const std::string& path) {
    handles.push_back(path);
    open.push_back(true);
    return static_cast<int>(handles.size() - 1);
}

int openEntry(int at, const std::string& entry, int& handle) {
    const std::string folder = at == currentFolder ? "/home/me" : handles[static_cast<size_t>(at)];
    const std::string path = entry == "."    ? folder
                             : entry == ".." ? parentOf(folder)
                             : folder == "/" ? "/" + entry
                                             : folder + "/" + entry;
    if (tree.count(path) == 0)
        return noSuchFile;
    handle = handleFor(path);
    return 0;
}

int openRoot(int& handle) {
    handle = handleFor("/");
    return 0;
}

int facts(int handle, StepFacts& f) {
    const Node& n = tree[handles[static_cast<size_t>(handle)]];
    f.link = n.link;
    f.kind = n.kind;
    f.owner = n.owner;
    f.id = {1, static_cast<uint64_t>(handle) + 1, 1};
    return 0;
}

int readLink(int handle, std::string& target) {
    target = tree[handles[static_cast<size_t>(handle)]].target;
    return 0;
}

void closeHandle(int handle) {
    ASSERT_TRUE(open[static_cast<size_t>(handle)]) << "closed twice";
    open[static_cast<size_t>(handle)] = false;
}

uint32_t runningUser() {
    return me;
}

int stillOpen() {
    int n = 0;
    for (bool o : open)
        n += o;
    return n;
}

Node folderOf(uint32_t owner) {
    return {ObjectKind::folder, owner, false, ""};
}

Node fileOf(uint32_t owner) {
    return {ObjectKind::regular, owner, false, ""};
}

Node linkOf(uint32_t owner, const char* target) {
    return {ObjectKind::other, owner, true, target};
}

// `links` links in a row from VORNAKIL.DAT to file.dat, each the user's own.
std::map<std::string, Node> chainOf(int links) {
    std::map<std::string, Node> nodes{{"/home/me/file.dat", fileOf(me)}};
    for (int i = 0; i < links; ++i) {
        const std::string name = i == 0 ? "VORNAKIL.DAT" : "l" + std::to_string(i);
        const std::string next = i + 1 == links ? "file.dat" : "l" + std::to_string(i + 1);
        nodes["/home/me/" + name] = {ObjectKind::other, me, true, next};
    }
    return nodes;
}

struct WalkCase {
    const char* what;
    std::map<std::string, Node> nodes; // besides /, /home and /home/me
    int error;
    const char* reached;    // the path of the object held; "" when the walk failed
    const char* unsafeLink; // as the walk spells it
};

const WalkCase walkCases[] = {
    {"a plain file", {{"/home/me/VORNAKIL.DAT", fileOf(me)}}, 0, "/home/me/VORNAKIL.DAT", ""},
    {"the user's own link to another's file",
     {{"/home/me/VORNAKIL.DAT", linkOf(me, "/srv/game.dat")},
      {"/srv", folderOf(root)},
      {"/srv/game.dat", fileOf(other)}},
     0,
     "/srv/game.dat",
     ""},
    {"root's link",
     {{"/home/me/VORNAKIL.DAT", linkOf(root, "mine.dat")}, {"/home/me/mine.dat", fileOf(me)}},
     0,
     "/home/me/mine.dat",
     ""},
    {"another user's link to that user's own file",
     {{"/home/me/VORNAKIL.DAT", linkOf(other, "../shared/game.dat")},
      {"/home/shared", folderOf(other)},
      {"/home/shared/game.dat", fileOf(other)}},
     0,
     "/home/shared/game.dat",
     ""},
    {"another user's link to the user's file",
     {{"/home/me/VORNAKIL.DAT", linkOf(other, "mine.dat")}, {"/home/me/mine.dat", fileOf(me)}},
     0,
     "/home/me/mine.dat",
     "VORNAKIL.DAT"},
    {"of a chain the outermost link that may not be followed is named",
     {{"/home/me/VORNAKIL.DAT", linkOf(other, "chain")},
      {"/home/me/chain", linkOf(other, "mine.dat")},
      {"/home/me/mine.dat", fileOf(me)}},
     0,
     "/home/me/mine.dat",
     "VORNAKIL.DAT"},
    {"a safe link to another user's unsafe one names the inner",
     {{"/home/me/VORNAKIL.DAT", linkOf(me, "chain")},
      {"/home/me/chain", linkOf(other, "mine.dat")},
      {"/home/me/mine.dat", fileOf(me)}},
     0,
     "/home/me/mine.dat",
     "chain"},
    {"a folder on the way that is another user's link",
     {{"/home/me/VORNAKIL.DAT", linkOf(me, "sub/game.dat")},
      {"/home/me/sub", linkOf(other, "/home/me/real")},
      {"/home/me/real", folderOf(me)},
      {"/home/me/real/game.dat", fileOf(me)}},
     0,
     "/home/me/real/game.dat",
     "sub"},
    {"of two links on the way the first met is named",
     {{"/home/me/VORNAKIL.DAT", linkOf(me, "a/b")},
      {"/home/me/a", linkOf(other, "real")},
      {"/home/me/real", folderOf(me)},
      {"/home/me/real/b", linkOf(other, "game.dat")},
      {"/home/me/real/game.dat", fileOf(me)}},
     0,
     "/home/me/real/game.dat",
     "a"},
    {"forty links in a row are followed", chainOf(40), 0, "/home/me/file.dat", ""},
    {"the forty-first is not", chainOf(41), tooManyLinks, "", ""},
    {"a link to itself ends the walk past 40 links",
     {{"/home/me/VORNAKIL.DAT", linkOf(me, "VORNAKIL.DAT")}},
     tooManyLinks,
     "",
     ""},
    {"an empty link leads nowhere",
     {{"/home/me/VORNAKIL.DAT", linkOf(me, "")}},
     noSuchFile,
     "",
     ""},
    {"a link to nothing", {{"/home/me/VORNAKIL.DAT", linkOf(me, "gone.dat")}}, noSuchFile, "", ""},
    {"no such name", {}, noSuchFile, "", ""},
};

class PathWalk : public testing::TestWithParam<WalkCase> {
  protected:
    void SetUp() override {
        saved = walkPrimitives;
        walkPrimitives = {openEntry,   openRoot,      facts,      readLink,    closeHandle,
                          runningUser, currentFolder, noSuchFile, tooManyLinks};
        tree = {{"/", folderOf(root)}, {"/home", folderOf(root)}, {"/home/me", folderOf(me)}};
        handles.clear();
        open.clear();
    }
    void TearDown() override { walkPrimitives = saved; }

    WalkPrimitives saved{};
};

TEST_P(PathWalk, FollowsLinksAndNamesTheFirstAWritingRunMayNotFollow) {
    const WalkCase& c = GetParam();
    for (const auto& [path, node] : c.nodes)
        tree[path] = node;
    HeldName walked;
    EXPECT_EQ(walkName("VORNAKIL.DAT", walked), c.error);
    const bool reached = std::string(c.reached) != "";
    ASSERT_EQ(walked.object >= 0, reached);
    if (reached) {
        EXPECT_EQ(handles[static_cast<size_t>(walked.object)], c.reached);
        EXPECT_EQ(walked.path, "VORNAKIL.DAT");
        EXPECT_EQ(stillOpen(), walked.folder >= 0 ? 2 : 1) << "only the object and its folder";
    }
    EXPECT_EQ(walked.unsafeLink, c.unsafeLink);
    closeWalked(walked);
    EXPECT_EQ(stillOpen(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PathWalk, testing::ValuesIn(walkCases),
                         [](const auto& row) { return caseName(row.param.what); });

} // namespace
