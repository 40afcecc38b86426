// Runs of the programs on the virtual consoles of the test machine, and what they show:
// the pieces the console tests share. One machine a test program.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console_screen.h"
#include "pty_harness.h"
#include "qemu_machine.h"
#include "viewer_rows.h"
#include "vm_options.h"

inline Machine machine;
// Cells compared with what the terminal tests expect, printed when the suite ends.
inline long cellsCompared = 0;

// A suite on one machine: started before its first test with the options the suite gives
// (startSuiteMachine, from its own SetUpTestSuite), stopped after its last.
class OnTheMachine : public testing::Test {
  protected:
    static void startSuiteMachine(const MachineOptions& o) {
        if (!machineSkipReason().empty())
            return;
        ASSERT_TRUE(startMachine(machine, o));
        std::printf("boot: %.1f s\n", machine.bootSeconds);
    }
    static void TearDownTestSuite() {
        stopMachine(machine);
        std::printf("cells compared: %ld\n", cellsCompared);
    }
    void SetUp() override {
        SKIP_WITHOUT_MACHINE();
        ASSERT_GT(machine.pid, 0) << "the machine did not start";
    }
};

inline std::string tinfoLibrary() {
    for (const char* path :
         {"/lib/x86_64-linux-gnu/libtinfo.so.6", "/usr/lib/x86_64-linux-gnu/libtinfo.so.6"})
        if (access(path, R_OK) == 0)
            return path;
    return "";
}

struct Locale {
    const char* name;
    bool utf8;
};
inline const Locale locales[] = {{"C.UTF-8", true}, {"C", false}};

using Keys = std::vector<std::vector<std::string>>; // chords, one after another

inline const std::vector<std::string> plus = {"shift", "equal"};

// The machine's image: both programs, the terminfo library they load and the linux
// entry, the C.UTF-8 locale and the PC speaker's driver.
inline MachineImage consoleImage() {
    MachineImage image;
    image.files = {programPath("creator") + ":/bin/creator", programPath("viewer") + ":/bin/viewer",
                   toolPath("console_tone") + ":/bin/console_tone", tinfoLibrary()};
    image.terminfo = {"linux"};
    image.modules = {"pcspkr"};
    image.utf8Locale = true;
    return image;
}

// Starts a program on console vt, in front, in a folder of its own holding the data
// file given; the status goes to /run/status<vt> when it ends. `limits` is shell
// text run before it (a ulimit).
inline testing::AssertionResult startOnConsole(int vt, const std::string& program,
                                               const Locale& locale,
                                               const std::optional<std::string>& data,
                                               const std::string& limits = "true") {
    const std::string dir = "/run/run" + std::to_string(vt);
    const std::string tty = "/dev/tty" + std::to_string(vt);
    if (runInGuest(machine,
                   "rm -rf " + dir + " /run/status" + std::to_string(vt) + "; mkdir -p " + dir)
            .status != 0)
        return testing::AssertionFailure() << "no folder";
    if (data && !writeGuestFile(machine, dir + "/VORNAKIL.DAT", *data))
        return testing::AssertionFailure() << "no data file";
    const std::string script = "cd " + dir + "; chvt " + std::to_string(vt) + "; ((" + limits +
                               "; exec setsid -c env -i TERM=linux LANG=" + locale.name +
                               " HOME=/ /bin/" + program + " <>" + tty +
                               " >&0 2>&0); echo $? >/run/status" + std::to_string(vt) +
                               ") </dev/null >/dev/null 2>&1 &";
    if (runInGuest(machine, script).status != 0)
        return testing::AssertionFailure() << "not started";
    return testing::AssertionSuccess();
}

inline std::optional<ConsoleScreen> screenOf(int vt) {
    const std::optional<std::string> bytes =
        readGuestFile(machine, "/dev/vcsa" + std::to_string(vt));
    return bytes ? parseVcsa(*bytes) : std::nullopt;
}

// The screen once row `row` reads `text` and the cursor is where given (0: anywhere).
inline std::optional<ConsoleScreen> waitForRow(int vt, int row, const std::string& text,
                                               int cursorColumn = 0, int cursorRow = 0) {
    std::optional<ConsoleScreen> s;
    for (int tries = 0; tries < 200; ++tries) {
        s = screenOf(vt);
        if (s && consoleRowText(*s, row) == text &&
            (cursorColumn == 0 || (s->cursorColumn == cursorColumn && s->cursorRow == cursorRow)))
            return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "row " << row << " never read \"" << text << "\"; it reads \""
                  << (s ? consoleRowText(*s, row) : "(no screen)") << "\"";
    return std::nullopt;
}

inline std::optional<int> waitForStatus(int vt) {
    const GuestResult r = runInGuest(
        machine, "for i in $(seq 200); do [ -s /run/status" + std::to_string(vt) +
                     " ] && break; sleep 0.05; done; cat /run/status" + std::to_string(vt));
    if (r.status != 0 || r.output.empty())
        return std::nullopt;
    return std::stoi(r.output);
}

inline bool stillRunning(int vt) {
    return runInGuest(machine, "[ ! -e /run/status" + std::to_string(vt) + " ]").status == 0;
}

inline void press(const Keys& keys) {
    for (const auto& chord : keys)
        ASSERT_TRUE(pressKeys(machine, chord));
}

// The viewer's page of a slot in four, by its record number and name rows.
inline testing::AssertionResult showsPage(int vt, int slot) {
    const std::optional<ConsoleScreen> s = waitForRow(vt, 8, recordRow(slot, 4), 31, 22);
    if (!s)
        return testing::AssertionFailure() << "no page " << slot;
    const char* names[] = {"", "Grak", "Second", "Third", "Fourth"};
    if (consoleRowText(*s, 10) != nameRow(names[slot]))
        return testing::AssertionFailure() << "row 10: " << consoleRowText(*s, 10);
    return testing::AssertionSuccess();
}
