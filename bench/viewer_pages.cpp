#include "viewer_pages.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "browse_keys.h"
#include "console.h"
#include "data_file.h"
#include "terminfo_caps.h"
#include "viewer.h"

extern char** environ;

namespace {

bool runSampleTool(const std::vector<std::string>& sampleArgs, const std::string& path) {
    std::vector<std::string> args{MAKE_SAMPLE_PATH};
    args.insert(args.end(), sampleArgs.begin(), sampleArgs.end());
    args.push_back(path);
    std::vector<char*> argv;
    // argv points into these strings, so args must not change once this loop has run.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns its error instead of setting errno, and takes argv[0] as a path without
    // searching PATH.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return false;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        return false;
    }
    return true;
}

void drawCurrentPage() {
    viewer::loadPage();
    viewer::drawRecordPage(viewer::currentSlot, viewer::fileRecords);
}

} // namespace

bool openSampleFile(const std::vector<std::string>& sampleArgs) {
    char dir[] = "/tmp/vornakil-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        std::perror("mkdtemp");
        return false;
    }
    const std::string path = std::string(dir) + "/VORNAKIL.DAT";
    bool made = runSampleTool(sampleArgs, path);
    char here[4096];
    bool opened = false;
    // openDataFile looks in the current directory, so the process moves there for the open and
    // back afterwards.
    if (made && getcwd(here, sizeof here) != nullptr && chdir(dir) == 0) {
        openDataFile(viewer::dataFile, FileAccess::readOnly);
        opened = ioResult() == 0;
        if (chdir(here) != 0)
            std::perror("chdir");
    }
    // The open descriptor keeps the data readable after the name is gone. rmdir needs an empty
    // directory, so the file goes first.
    unlink(path.c_str());
    rmdir(dir);
    if (!opened) {
        std::fprintf(stderr, "cannot open the raider file made in %s\n", dir);
        return false;
    }
    viewer::takeRecordCount();
    if (viewer::fileRecords < 2) {
        std::fprintf(stderr, "the raider file holds no raider\n");
        return false;
    }
    clearScreen();
    viewer::drawViewerBanner();
    return true;
}

bool sampleRaidersOpen() {
    // The static keeps a failure too: later calls return false without another try.
    static const bool open = openSampleFile({});
    return open;
}

void drawPage(int16_t slot) {
    viewer::currentSlot = slot;
    drawCurrentPage();
}

std::vector<Screen> allPages() {
    std::vector<Screen> pages;
    for (int32_t slot = 1; slot < viewer::fileRecords; ++slot) {
        drawPage(static_cast<int16_t>(slot));
        pages.push_back(consoleScreen());
    }
    return pages;
}

void startBrowsing(BrowsePass& p) {
    p.lastInput = std::chrono::steady_clock::now();
    drawPage(1);
    p.out.clear();
    p.target = terminfoTarget("xterm-256color", TtyOutput{});
    renderScreen(nullptr, consoleScreen(), p.target, p.pen, p.out);
    p.shown = consoleScreen();
}

void browsePass(BrowsePass& p) {
    // The console times every batch of keys it reads, for the escape wait.
    const auto now = std::chrono::steady_clock::now();
    const int elapsed = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - p.lastInput).count());
    p.lastInput = now;
    p.keys.clear();
    decodeKeys(p.decoder, "+", elapsed, p.keys);
    const viewer::Burst burst = viewer::foldBurst(p.keys, viewer::currentSlot, viewer::fileRecords);
    writeText(static_cast<char>(burst.lastKey));
    viewer::currentSlot = burst.slot;
    drawCurrentPage();
    p.out.clear();
    renderScreen(&p.shown, consoleScreen(), p.target, p.pen, p.out);
    p.shown = consoleScreen();
}
