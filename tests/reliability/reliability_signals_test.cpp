// Signals sent to the real programs at different moments of their runs: while the viewer
// waits for a key, while it works through a burst of keys, and while the creator sounds
// its write-error tones, before and after the record reached the file. After each the
// terminal must be as it was, and the data file as the run had left it.
//
// In the harness each program leads its own session in an orphaned process group, where
// the kernel discards the stop that SIGTSTP asks for: the program gives the terminal
// back, is not stopped, and takes the terminal again at once. What is tried for SIGTSTP
// is therefore the giving back and taking again, with SIGCONT sent after it.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "case_name.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "record.h"
#include "scratch_dir.h"
#include "viewer_rows.h"

namespace {

namespace fs = std::filesystem;

// Records named after their slots; slot 1's fighters lie below the floor, its shields and
// corbomite above theirs; a ten-byte tail.
std::string raiderFile(int records) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(records) * recordSize + 10);
    for (int slot = 0; slot < records; ++slot)
        bytes += recordBytes({.name = "Raider " + std::to_string(slot),
                              .ship = "Ship",
                              .location = 100,
                              .fighters = 10,
                              .shields = 7600,
                              .corbomite = 1234});
    return bytes + "TAIL-BYTES";
}

// The process a tracer started, once it runs.
pid_t tracedChild(pid_t tracer) {
    const std::string id = std::to_string(tracer);
    std::ifstream children("/proc/" + id + "/task/" + id + "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

// ---- The table ----

enum class Moment {
    viewerAtPrompt,     // the first page shown, waiting for a key
    viewerInBurst,      // keys typed ahead, pages worked through
    creatorToneUnsaved, // the write failed; the error tones sound
    creatorToneSaved,   // the record is written, its flush failed, the old one put back;
                        // the error tones sound
};

enum class Delivery { typed, sent }; // Ctrl-C on the keyboard, or kill(2)

struct SignalCase {
    const char* what;
    Moment moment;
    int sig;
    Delivery delivery = Delivery::sent;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.what;
}

// The viewer's burst: from slot 1, this many steps on.
constexpr int burstKeys = 3000;
constexpr int burstFileRecords = 40000;
const std::string writeErrorLine = "****  Error writing new VORNAKIL.DAT  ****";

// Every signal tried but these three ends the run.
bool endsTheRun(int sig) {
    return sig != SIGTSTP && sig != SIGCONT && sig != SIGWINCH;
}

bool isViewer(Moment m) {
    return m == Moment::viewerAtPrompt || m == Moment::viewerInBurst;
}

class SignalRun : public testing::TestWithParam<SignalCase> {
  protected:
    void SetUp() override {
        if (!isViewer(GetParam().moment) && !straceWorks())
            GTEST_SKIP() << straceSkipReason();
        work = scratch.file("work");
        home = scratch.file("home");
        fs::create_directory(work);
        fs::create_directory(home);
        // No such device: tones are silent and every pause sleeps its full length, which
        // gives the signal its moment.
        std::ofstream(home + "/.asoundrc") << "pcm.!default { type hw; card \"NoSuchCard\" }\n";
        before = raiderFile(GetParam().moment == Moment::viewerInBurst ? burstFileRecords : 5);
        writeFileBytes(dataPath(), before);
    }

    std::string dataPath() const { return work + "/VORNAKIL.DAT"; }

    testing::AssertionResult start(PtySession& s) {
        PtyOptions o;
        o.workDir = work;
        o.env = {"HOME=" + home, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR",
                 "ASAN_OPTIONS=detect_leaks=0"};
        const Moment m = GetParam().moment;
        if (isViewer(m))
            return s.start(programPath("viewer"), o);
        const std::string inject = m == Moment::creatorToneUnsaved ? "inject=write:error=EIO"
                                                                   : "inject=fdatasync:error=EIO";
        o.args = {"-f",
                  "-o",
                  "/dev/null",
                  "-e",
                  inject,
                  "-P",
                  fs::canonical(dataPath()).string(),
                  programPath("creator")};
        return s.start("/usr/bin/strace", o);
    }

    // Until the program is at the moment; returns the process to signal.
    pid_t reachMoment(PtySession& s) {
        switch (GetParam().moment) {
        case Moment::viewerAtPrompt:
            EXPECT_TRUE(waitForPage(s, 1, 4));
            return s.processId();
        case Moment::viewerInBurst:
            EXPECT_TRUE(waitForPage(s, 1, 32767));
            s.sendBytes(std::string(burstKeys, '+'));
            return s.processId();
        case Moment::creatorToneUnsaved:
        case Moment::creatorToneSaved:
            // The line stands between the first of the error tones and the rest, which
            // take 1.7 seconds.
            EXPECT_TRUE(s.waitForText(writeErrorLine, 11));
            return tracedChild(s.processId());
        }
        return 0;
    }

    static testing::AssertionResult waitForPage(PtySession& s, int slot, int total) {
        const std::string row = recordRow(slot, total);
        return s.waitUntil(
            [&] {
                return s.rowText(8) == row && s.cursor() == TermPos{31, 22};
            },
            std::chrono::milliseconds(30000), row);
    }

    // A run the signal did not end goes on to its own end.
    void finishRun(PtySession& s) {
        switch (GetParam().moment) {
        case Moment::viewerAtPrompt:
            ASSERT_TRUE(s.waitForRaw());
            s.sendBytes("+");
            ASSERT_TRUE(waitForPage(s, 2, 4));
            EXPECT_EQ(s.rowText(10), "    Vornakil Name.. : Raider 2");
            s.sendBytes("q");
            EXPECT_EQ(s.waitForExit(), 0) << s.dump();
            break;
        case Moment::viewerInBurst:
            ASSERT_TRUE(waitForPage(s, 1 + burstKeys, 32767));
            EXPECT_EQ(s.rowText(10),
                      "    Vornakil Name.. : Raider " + std::to_string(1 + burstKeys));
            s.sendBytes("q");
            EXPECT_EQ(s.waitForExit(), 0) << s.dump();
            break;
        case Moment::creatorToneUnsaved:
        case Moment::creatorToneSaved:
            EXPECT_EQ(s.waitForExit(), EIO) << s.dump();
            EXPECT_EQ(s.rowText(11).substr(20, 42), writeErrorLine) << s.dump();
            EXPECT_NE(s.rowText(9).find("Kaldo The Hunter"), std::string::npos);
            break;
        }
    }

    // Unchanged: a record flushed in vain has been replaced by the old one.
    void expectDataFile() {
        const std::string after = readFileBytes(dataPath()).value_or("");
        EXPECT_TRUE(after == before) << "the data file changed";
    }

    ScratchDir scratch;
    std::string work, home, before;
};

TEST_P(SignalRun, TerminalAndFileSurvive) {
    const SignalCase& c = GetParam();
    PtySession s;
    ASSERT_TRUE(start(s));
    const pid_t target = reachMoment(s);
    ASSERT_GT(target, 0) << s.dump();
    const size_t outputBefore = s.rawOutput().size();

    if (c.delivery == Delivery::typed) {
        s.sendBytes("\x03");
    } else if (c.sig == SIGTSTP) {
        kill(target, SIGTSTP);
        // Given back, then taken again: the settings go back to raw mode.
        ASSERT_TRUE(s.waitUntil(
            [&] { return s.rawOutput().find("\x1b[?25h", outputBefore) != std::string::npos; },
            defaultTimeout, "the terminal given back"));
        kill(target, SIGCONT);
    } else {
        kill(target, c.sig);
    }

    if (c.sig == SIGINT) {
        EXPECT_EQ(s.waitForExit(), 255) << s.dump();
        EXPECT_TRUE(s.findText("^C").has_value()) << s.dump();
    } else if (endsTheRun(c.sig)) {
        EXPECT_EQ(s.waitForExit(), 128 + c.sig) << s.dump();
    } else {
        // The screen is sent again whole, and the run goes on.
        ASSERT_TRUE(s.waitUntil(
            [&] { return s.rawOutput().find("\x1b[2J", outputBefore) != std::string::npos; },
            defaultTimeout, "a full repaint"));
        finishRun(s);
    }

    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(s.cursorVisible());
    EXPECT_TRUE(endsWithDefaultColours(s.rawOutput()));
    EXPECT_FALSE(s.term().altScreen());
    expectDataFile();
}

constexpr SignalCase signalCases[] = {
    // Typed Ctrl-C at the viewer's prompt is the viewer's own test.
    {"viewer at prompt SIGINT", Moment::viewerAtPrompt, SIGINT},
    {"viewer at prompt SIGTERM", Moment::viewerAtPrompt, SIGTERM},
    {"viewer at prompt SIGHUP", Moment::viewerAtPrompt, SIGHUP},
    {"viewer at prompt SIGQUIT", Moment::viewerAtPrompt, SIGQUIT},
    {"viewer at prompt SIGTSTP then SIGCONT", Moment::viewerAtPrompt, SIGTSTP},
    {"viewer at prompt SIGWINCH", Moment::viewerAtPrompt, SIGWINCH},
    // Signals nobody types, sent by other programs: they end the run as well.
    {"viewer at prompt SIGUSR1", Moment::viewerAtPrompt, SIGUSR1},
    {"viewer at prompt SIGALRM", Moment::viewerAtPrompt, SIGALRM},
    {"viewer in burst Ctrl-C", Moment::viewerInBurst, SIGINT, Delivery::typed},
    {"viewer in burst SIGINT", Moment::viewerInBurst, SIGINT},
    {"viewer in burst SIGTERM", Moment::viewerInBurst, SIGTERM},
    {"viewer in burst SIGHUP", Moment::viewerInBurst, SIGHUP},
    {"viewer in burst SIGQUIT", Moment::viewerInBurst, SIGQUIT},
    {"viewer in burst SIGTSTP then SIGCONT", Moment::viewerInBurst, SIGTSTP},
    {"viewer in burst SIGWINCH", Moment::viewerInBurst, SIGWINCH},
    {"creator tones unsaved Ctrl-C", Moment::creatorToneUnsaved, SIGINT, Delivery::typed},
    {"creator tones unsaved SIGINT", Moment::creatorToneUnsaved, SIGINT},
    {"creator tones unsaved SIGTERM", Moment::creatorToneUnsaved, SIGTERM},
    {"creator tones unsaved SIGHUP", Moment::creatorToneUnsaved, SIGHUP},
    {"creator tones unsaved SIGQUIT", Moment::creatorToneUnsaved, SIGQUIT},
    {"creator tones unsaved SIGTSTP then SIGCONT", Moment::creatorToneUnsaved, SIGTSTP},
    {"creator tones unsaved SIGWINCH", Moment::creatorToneUnsaved, SIGWINCH},
    {"creator tones unsaved SIGUSR1", Moment::creatorToneUnsaved, SIGUSR1},
    {"creator tones saved Ctrl-C", Moment::creatorToneSaved, SIGINT, Delivery::typed},
    {"creator tones saved SIGINT", Moment::creatorToneSaved, SIGINT},
    {"creator tones saved SIGTERM", Moment::creatorToneSaved, SIGTERM},
    {"creator tones saved SIGHUP", Moment::creatorToneSaved, SIGHUP},
    {"creator tones saved SIGQUIT", Moment::creatorToneSaved, SIGQUIT},
    {"creator tones saved SIGTSTP then SIGCONT", Moment::creatorToneSaved, SIGTSTP},
    {"creator tones saved SIGWINCH", Moment::creatorToneSaved, SIGWINCH},
};

INSTANTIATE_TEST_SUITE_P(Table, SignalRun, testing::ValuesIn(signalCases),
                         [](const auto& row) { return caseName(row.param.what); });

} // namespace

namespace {

// Ctrl-C empties the terminal's input as it raises SIGINT. Typed just after the viewer's
// wait saw a key, it finds the viewer between the wait and the read of that key: the key
// is gone and the signal already noted, so a read that waited for input would wait for
// ever. A tracer holds the viewer at that point: every wait's return is delayed, and
// Ctrl-C is typed once the trace shows the wait has seen the key.
TEST(SignalBetweenWaitAndRead, CtrlCStillEndsTheRun) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    ScratchDir scratch;
    writeFileBytes(scratch.file("VORNAKIL.DAT"), raiderFile(5));
    const std::string trace = scratch.file("trace.txt");
    PtySession s;
    PtyOptions o;
    o.workDir = scratch.path;
    o.env = {"ASAN_OPTIONS=detect_leaks=0"};
    o.args = {"-o",
              trace,
              "-e",
              "trace=poll",
              "-e",
              "inject=poll:delay_exit=300000",
              programPath("viewer")};
    ASSERT_TRUE(s.start("/usr/bin/strace", o));
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(8) == recordRow(1, 4); }));

    s.sendBytes("+");
    const auto deadline = std::chrono::steady_clock::now() + defaultTimeout;
    while (readFileBytes(trace).value_or("").find("revents=POLLIN") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the wait never saw the key";
        s.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    s.sendBytes("\x03");
    EXPECT_EQ(s.waitForExit(), 255) << s.dump();
    EXPECT_TRUE(s.findText("^C").has_value()) << s.dump();
    EXPECT_TRUE(sameSettings(s.settingsAtStart(), s.settingsNow()));
    EXPECT_TRUE(s.cursorVisible());
}

} // namespace
