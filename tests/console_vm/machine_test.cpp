// The test machine itself: commands and their status, files both ways with every byte
// value, keys into the console, and a screen dump.
#include <gtest/gtest.h>

#include <string>

#include "qemu_machine.h"
#include "scratch_dir.h"
#include "vm_options.h"

namespace {

Machine machine;

class TestMachine : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!machineSkipReason().empty())
            return;
        MachineOptions o = consoleVmOptions();
        ASSERT_TRUE(startMachine(machine, o));
        std::printf("boot: %.1f s\n", machine.bootSeconds);
    }
    static void TearDownTestSuite() { stopMachine(machine); }
    void SetUp() override {
        SKIP_WITHOUT_MACHINE();
        ASSERT_GT(machine.pid, 0) << "the machine did not start";
    }
};

TEST_F(TestMachine, CommandsGiveTheirOutputAndStatus) {
    struct Case {
        std::string script;
        int status;
        std::string output;
    };
    const Case cases[] = {
        {"echo hello", 0, "hello\n"},
        {"exit 3", 3, ""},
        {"printf 'a\\nb'; false", 1, "a\nb"},
        // A line of the output that looks like the agent's own end is only output.
        {"echo '=DONE 7'", 0, "=DONE 7\n"},
        {"echo err >&2", 0, "err\n"},
        {"cat; echo end", 0, "end\n"}, // the input is /dev/null
    };
    for (const Case& c : cases) {
        const GuestResult r = runInGuest(machine, c.script);
        EXPECT_EQ(r.status, c.status) << c.script;
        EXPECT_EQ(r.output, c.output) << c.script;
    }
}

TEST_F(TestMachine, FilesGoBothWaysByteForByte) {
    std::string bytes;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b)
            bytes += static_cast<char>(b);
    ASSERT_TRUE(writeGuestFile(machine, "/tmp/every byte", bytes));
    EXPECT_EQ(runInGuest(machine, "wc -c < '/tmp/every byte'").output, "10240\n");
    EXPECT_EQ(readGuestFile(machine, "/tmp/every byte"), bytes);
    EXPECT_FALSE(readGuestFile(machine, "/tmp/none").has_value());
}

TEST_F(TestMachine, KeysReachTheForegroundConsole) {
    // A line read on tty2 while it is in front gets what the keyboard types.
    ASSERT_EQ(runInGuest(machine, "chvt 2; (read -r line </dev/tty2; echo \"$line\" >/tmp/typed) "
                                  "</dev/null >/dev/null 2>&1 &")
                  .status,
              0);
    for (const auto& keys : std::vector<std::vector<std::string>>{
             {"shift", "h"}, {"i"}, {"shift", "equal"}, {"minus"}, {"ret"}})
        ASSERT_TRUE(pressKeys(machine, keys));
    const GuestResult r =
        runInGuest(machine, "for i in $(seq 100); do [ -s /tmp/typed ] && break; sleep 0.1; done; "
                            "cat /tmp/typed");
    EXPECT_EQ(r.output, "Hi+-\n");
}

TEST_F(TestMachine, ScreenDumpIsAPictureOfTheScreen) {
    ScratchDir dir;
    ASSERT_TRUE(screenDump(machine, dir.file("screen.ppm")));
    const std::optional<std::string> ppm = readFileBytes(dir.file("screen.ppm"));
    ASSERT_TRUE(ppm.has_value());
    // VGA text mode, 80 columns of 9 pixels by 25 rows of 16.
    EXPECT_TRUE(ppm->starts_with("P6\n720 400\n255\n")) << ppm->substr(0, 20);
}

} // namespace
