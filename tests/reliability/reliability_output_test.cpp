// Standard output that takes nothing: a full device, a pipe whose reader has gone, a
// terminal whose writes fail. A run whose output was lost never ends in status 0: it ends
// with the write's error number and says so on standard error. The creator still writes
// its raider back first, and a failure of its own keeps its status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "case_name.h"
#include "plain_run.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "record.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string raider(const std::string& name) {
    return recordBytes({.name = name, .ship = "Ship of " + name, .location = 44, .fighters = 9});
}

// Slot 0 and two raiders.
std::string raidersFile() {
    return raider("Slot Zero") + raider("Raider 1") + raider("Raider 2");
}

enum class Output { fullDevice, readerGone };
enum class SlotOne { old, rewritten };

struct LostOutputCase {
    const char* what;
    const char* program;
    Output output;
    std::string file; // the data file
    rlim_t fileSize;  // RLIMIT_FSIZE, or 0 for none
    int status;
    std::string error; // the line on standard error
    SlotOne slotOne;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) {
    *os << c.what;
}

const std::string noSpace = "cannot write to standard output: No space left on device\n";
const std::string brokenPipe = "cannot write to standard output: Broken pipe\n";

const LostOutputCase lostOutputCases[] = {
    {"creator to a full device", "creator", Output::fullDevice, raidersFile(), 0, ENOSPC,
     "creator: " + noSpace, SlotOne::rewritten},
    {"creator to a pipe whose reader has gone", "creator", Output::readerGone, raidersFile(), 0,
     EPIPE, "creator: " + brokenPipe, SlotOne::rewritten},
    // The write-back's own failure (EFBIG) is what the status tells.
    {"creator to a full device after a failed write back", "creator", Output::fullDevice,
     raidersFile(), 70, EFBIG, "creator: " + noSpace, SlotOne::old},
    {"creator's run-time error report to a full device", "creator", Output::fullDevice,
     raider("Alone"), 0, 100, "creator: " + noSpace, SlotOne::old},
    {"viewer to a full device", "viewer", Output::fullDevice, raidersFile(), 0, ENOSPC,
     "viewer: " + noSpace, SlotOne::old},
    {"viewer to a pipe whose reader has gone", "viewer", Output::readerGone, raidersFile(), 0,
     EPIPE, "viewer: " + brokenPipe, SlotOne::old},
};

class LostOutputRun : public testing::TestWithParam<LostOutputCase> {};

TEST_P(LostOutputRun, EndsWithTheWritesError) {
    const LostOutputCase& c = GetParam();
    ScratchDir scratch;
    const std::string dataPath = scratch.file("VORNAKIL.DAT");
    writeFileBytes(dataPath, c.file);
    writeSilentSoundConfig(scratch.path);

    PlainOptions o;
    o.workDir = scratch.path;
    o.env = {"HOME=" + scratch.path, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR"};
    int pipeFds[2] = {-1, -1};
    if (c.output == Output::fullDevice) {
        o.out = streamOnPath("/dev/full");
    } else {
        ASSERT_EQ(pipe(pipeFds), 0);
        close(pipeFds[0]);
        o.out = streamOnDescriptor(pipeFds[1]);
    }
    if (c.fileSize != 0)
        o.fileSize = c.fileSize;
    const PlainResult r = runPlain(programPath(c.program), o);
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    ASSERT_TRUE(r.started);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.error);

    const std::string after = readFileBytes(dataPath).value_or("");
    if (c.slotOne == SlotOne::old) {
        EXPECT_TRUE(after == c.file) << "the data file changed";
    } else {
        ASSERT_EQ(after.size(), c.file.size());
        EXPECT_EQ(after.substr(0, 70), c.file.substr(0, 70));
        EXPECT_EQ(after.substr(140), c.file.substr(140));
        EXPECT_EQ(after.substr(70, 17), "\x10Kaldo The Hunter") << "slot 1 holds no new raider";
        EXPECT_EQ(after.substr(96, 22), "\x15The Taurean Nite Mare");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LostOutputRun, testing::ValuesIn(lostOutputCases),
                         [](const auto& row) { return caseName(row.param.what); });

} // namespace

// On a terminal the viewer shows every page before it waits for a key. When the terminal
// takes no bytes, it ends there instead of waiting, blind, for keys.
TEST(LostOutputOnATerminal, ViewerEndsBeforeWaitingForAKey) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    ScratchDir scratch;
    writeFileBytes(scratch.file("VORNAKIL.DAT"), raidersFile());
    PtySession s;
    PtyOptions o;
    o.workDir = scratch.path;
    // LeakSanitizer cannot run under a tracer.
    o.env = {"ASAN_OPTIONS=detect_leaks=0"};
    // The harness starts strace in the terminal, so /dev/stdin names the terminal for it.
    o.args = {"-f",         "-o", scratch.file("trace.txt"),   "-P",
              "/dev/stdin", "-e", "inject=write:error=ENOSPC", programPath("viewer")};
    ASSERT_TRUE(s.start("/usr/bin/strace", o));
    EXPECT_EQ(s.waitForExit(), ENOSPC) << s.dump();
    EXPECT_FALSE(s.findText("Vornakil").has_value()) << "a write was not made to fail";
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
}
