// The console speaker's rules over a stand-in for the console's ioctls: which terminal
// descriptor drives the PC speaker, the timer counts, and the bound that keeps a tone from
// outliving the run's last word to the console.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "console_speaker.h"

namespace {

// What the stand-in console does, and every call made to it, as text.
struct FakeConsole {
    bool toneDevice = true;     // the kernel has the PC speaker's driver
    std::set<int> consoles;     // descriptors that answer KDGKBTYPE
    std::set<int> soundRefused; // descriptors that refuse the speaker (KIOCSOUND fails)
    bool hungUp = false;        // every call fails from now on
    std::vector<std::string> calls;
};
FakeConsole fake;

bool hasToneDevice() {
    fake.calls.push_back("device");
    return fake.toneDevice;
}
int keyboardType(int fd) {
    fake.calls.push_back("type " + std::to_string(fd));
    return !fake.hungUp && fake.consoles.contains(fd) ? 0 : -1;
}
int setSound(int fd, int count) {
    fake.calls.push_back("sound " + std::to_string(fd) + " " + std::to_string(count));
    return !fake.hungUp && !fake.soundRefused.contains(fd) ? 0 : -1;
}
int timedTone(int fd, int count, int ms) {
    fake.calls.push_back("tone " + std::to_string(fd) + " " + std::to_string(count) + " " +
                         std::to_string(ms));
    return fake.hungUp ? -1 : 0;
}
bool sleepMs(int ms) {
    fake.calls.push_back("sleep " + std::to_string(ms));
    return true;
}
const ConsoleSoundCalls calls{hasToneDevice, keyboardType, setSound, timedTone, sleepMs};

class ConsoleSpeakerRules : public testing::Test {
  protected:
    void SetUp() override { fake = FakeConsole{}; }
};

TEST_F(ConsoleSpeakerRules, TheFirstConsoleThatTakesTheSpeakersOffIsChosen) {
    struct Case {
        std::set<int> consoles;
        std::set<int> refused;
        int chosen;
        bool toneDevice = true;
    };
    const Case cases[] = {
        {{0, 1, 2}, {}, 1},
        {{0, 2}, {}, 2}, // output to a pipe, errors to the console
        {{0}, {}, 0},
        {{}, {}, -1},               // an X terminal, ssh, a multiplexer: no virtual console
        {{0, 1, 2}, {0, 1, 2}, -1}, // not its controlling terminal, no right to configure it
        {{0, 1, 2}, {1}, 2},
        // No PC speaker driver (a Raspberry Pi, pcspkr not loaded): the console would take
        // the tones and sound none; the consoles are not even asked.
        {{0, 1, 2}, {}, -1, false},
    };
    for (const Case& c : cases) {
        fake = FakeConsole{};
        fake.consoles = c.consoles;
        fake.soundRefused = c.refused;
        fake.toneDevice = c.toneDevice;
        EXPECT_EQ(consoleSpeakerDescriptor(calls), c.chosen)
            << "consoles " << c.consoles.size() << ", refused " << c.refused.size();
        // The only sound call on the way is the off.
        for (const std::string& call : fake.calls)
            EXPECT_TRUE(call == "device" || call.starts_with("type ") || call.ends_with(" 0"))
                << call;
        if (!c.toneDevice) {
            EXPECT_EQ(fake.calls, std::vector<std::string>{"device"});
        }
    }
}

TEST_F(ConsoleSpeakerRules, CountsAreTheTimersRateOverTheFrequency) {
    const std::pair<int, int> cases[] = {{19, 62798}, {20, 59659}, {440, 2711}, {1900, 627},
                                         {2000, 596}, {3000, 397}, {1193180, 1}};
    for (auto [hz, count] : cases)
        EXPECT_EQ(pitCount(hz), count) << hz << " Hz";
}

TEST_F(ConsoleSpeakerRules, ATonesBoundIsRenewedThroughEveryPauseAndItsOffIsSent) {
    ConsoleSpeaker s;
    s.fd = 1;
    consoleToneOn(s, calls, 2000);
    consolePause(s, calls, 130);
    consoleToneOff(s, calls);
    consolePause(s, calls, 60);
    const std::vector<std::string> want = {
        "tone 1 596 120", "tone 1 596 170", "sleep 50",  "tone 1 596 170", "sleep 50",
        "tone 1 596 150", "sleep 30",       "sound 1 0", "sleep 50",       "sleep 10"};
    EXPECT_EQ(fake.calls, want);
}

TEST_F(ConsoleSpeakerRules, EighteenHertzOrLessLeavesTheToneAsItWas) {
    for (int hz : {18, 1, 0, -5}) {
        fake = FakeConsole{};
        ConsoleSpeaker s;
        s.fd = 0;
        consoleToneOn(s, calls, 1900);
        consoleToneOn(s, calls, hz);
        consolePause(s, calls, 10);
        EXPECT_EQ(fake.calls,
                  (std::vector<std::string>{"tone 0 627 120", "tone 0 627 130", "sleep 10"}))
            << hz << " Hz";
    }
}

// A hung-up terminal refuses every call: the tone already given ends by its bound, and no
// call is tried again.
TEST_F(ConsoleSpeakerRules, AfterAHangUpNothingSoundsPastTheLastBound) {
    ConsoleSpeaker s;
    s.fd = 2;
    consoleToneOn(s, calls, 3000);
    fake.hungUp = true;
    consolePause(s, calls, 100);
    consoleToneOff(s, calls);
    consoleToneOn(s, calls, 2000);
    consolePause(s, calls, 20);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"tone 2 397 120", "tone 2 397 170", "sleep 50",
                                                    "sleep 50", "sleep 20"}));
    EXPECT_TRUE(s.lost);
    // What the bound allows: at most a slice and its margin after the last call that worked.
    EXPECT_LE(pauseSliceMs + toneBoundMs, 200);
}

} // namespace
