// Both programs at a real Linux console: Debian's kernel in a PC under qemu, VGA text mode
// with the card's own code page 437 font, the programs started on virtual consoles as their
// controlling terminals with TERM=linux, keys typed as PC scan codes. The screens are read
// back from /dev/vcsaN, glyph and attribute of every cell; the PC speaker is recorded and
// the creator's tones looked for in it. One machine for the whole suite.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console_runs.h"
#include "console_screen.h"
#include "expected_screens.h"
#include "pty_harness.h"
#include "qemu_machine.h"
#include "square_wave.h"
#include "viewer_rows.h"
#include "vm_options.h"
#include "wav_reader.h"

namespace {

class AtTheLinuxConsole : public OnTheMachine {
  protected:
    static void SetUpTestSuite() {
        MachineOptions o = consoleVmOptions();
        o.image = consoleImage();
        o.recordSpeaker = true;
        startSuiteMachine(o);
    }
};

TEST_F(AtTheLinuxConsole, ViewerShowsItsFirstPageCellByCell) {
    int vt = 2;
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.name);
        ASSERT_TRUE(startOnConsole(vt, "viewer", locale, viewerFileOf(fourRaiders())));
        const std::optional<ConsoleScreen> s = waitForRow(vt, 8, recordRow(1, 4), 31, 22);
        ASSERT_TRUE(s.has_value());
        EXPECT_TRUE(consoleShows(*s, viewerFirstPageOfFourRaiders(), locale.utf8, &cellsCompared));
        press({{"q"}});
        EXPECT_EQ(waitForStatus(vt), 0);
        ++vt;
    }
}

TEST_F(AtTheLinuxConsole, ViewerPagesByTheKeysAsTheConsoleSendsThem) {
    int vt = 4;
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.name);
        ASSERT_TRUE(startOnConsole(vt, "viewer", locale, viewerFileOf(fourRaiders())));
        ASSERT_TRUE(showsPage(vt, 1));
        struct Step {
            const char* what;
            Keys keys;
            int slot;
        };
        const Step steps[] = {
            {"+", {plus}, 2},
            {"Alt+X", {{"alt", "x"}}, 1},
            {"- before slot 1", {{"minus"}}, 4},
            {"+ after the last", {plus}, 1},
            // Ignored keys, then + : only the + counts.
            {"F1 to F10 and the arrows",
             {{"f1"},
              {"f2"},
              {"f3"},
              {"f4"},
              {"f5"},
              {"f6"},
              {"f7"},
              {"f8"},
              {"f9"},
              {"f10"},
              {"up"},
              {"down"},
              {"left"},
              {"right"},
              plus},
             2},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            press(step.keys);
            EXPECT_TRUE(showsPage(vt, step.slot));
        }
        EXPECT_TRUE(stillRunning(vt));
        press({{"esc"}});
        EXPECT_EQ(waitForStatus(vt), 0);
        ++vt;
    }
}

TEST_F(AtTheLinuxConsole, ViewerEndsOnItsEndKeys) {
    struct Case {
        const char* what;
        std::vector<std::string> key;
        int status;
        std::string echo; // behind the prompt on row 22
    };
    const Case cases[] = {
        {"Q", {"shift", "q"}, 0, "Q"},
        {"q", {"q"}, 0, "Q"},
        {"Esc", {"esc"}, 0, ""},
        {"PgDn", {"pgdn"}, 0, "Q"},
        {"Ctrl-C", {"ctrl", "c"}, 255, ""},
    };
    int vt = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startOnConsole(vt, "viewer", locales[0], viewerFileOf(fourRaiders())));
        ASSERT_TRUE(showsPage(vt, 1));
        press({c.key});
        EXPECT_EQ(waitForStatus(vt), c.status);
        const std::optional<ConsoleScreen> s = screenOf(vt);
        ASSERT_TRUE(s.has_value());
        const std::string prompt =
            viewerPrompt.substr(0, viewerPrompt.size() - (c.echo.empty() ? 1 : 0));
        if (c.status == 0)
            EXPECT_EQ(consoleRowText(*s, 22), prompt + c.echo);
        else
            EXPECT_NE(consoleRowText(*s, 22).find("^C"), std::string::npos)
                << consoleRowText(*s, 22);
        vt = vt == 8 ? 6 : vt + 1;
    }
}

// The console's own keymap takes Alt+F10 for a switch to the tenth console (where there is
// one; otherwise for nothing): the viewer never gets it, and goes on.
TEST_F(AtTheLinuxConsole, AltF10SwitchesConsolesAndLeavesTheViewerRunning) {
    const int vt = 9;
    ASSERT_TRUE(startOnConsole(vt, "viewer", locales[0], viewerFileOf(fourRaiders())));
    ASSERT_TRUE(showsPage(vt, 1));
    press({{"alt", "f10"}});
    EXPECT_EQ(runInGuest(machine, "sleep 0.3; cat /sys/class/tty/tty0/active").output, "tty9\n");
    EXPECT_TRUE(stillRunning(vt));
    ASSERT_EQ(runInGuest(machine, "printf '' >/dev/tty10").status, 0); // makes console 10
    press({{"alt", "f10"}});
    EXPECT_EQ(runInGuest(machine, "sleep 0.3; cat /sys/class/tty/tty0/active").output, "tty10\n");
    EXPECT_TRUE(stillRunning(vt));
    runInGuest(machine, "chvt 9");
    press({plus});
    EXPECT_TRUE(showsPage(vt, 2));
    press({{"esc"}});
    EXPECT_EQ(waitForStatus(vt), 0);
}

TEST_F(AtTheLinuxConsole, CreatorWithoutTheFileShowsNotFoundCellByCell) {
    int vt = 11;
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.name);
        ASSERT_TRUE(startOnConsole(vt, "creator", locale, std::nullopt));
        EXPECT_EQ(waitForStatus(vt), 1);
        const std::optional<ConsoleScreen> s = screenOf(vt);
        ASSERT_TRUE(s.has_value());
        EXPECT_TRUE(consoleShows(*s, creatorNotFoundScreen(), locale.utf8, &cellsCompared));
        ++vt;
    }
}

TEST_F(AtTheLinuxConsole, CreatorsFailedWriteShowsItsErrorLine) {
    const int vt = 13;
    // Three records of ones; no byte may be written (a file size limit of 0).
    ASSERT_TRUE(startOnConsole(vt, "creator", locales[0], std::string(210, '\1'), "ulimit -f 0"));
    const std::optional<int> status = waitForStatus(vt);
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    const std::optional<ConsoleScreen> s = screenOf(vt);
    ASSERT_TRUE(s.has_value());
    EXPECT_NE(consoleRowText(*s, 11).find("****  Error writing new VORNAKIL.DAT  ****"),
              std::string::npos)
        << consoleRowText(*s, 11);
}

// Whether the PC speaker sounds now: the timer's gate and the speaker's data bits of port
// 0x61, both set while a tone sounds.
bool speakerSounding() {
    const GuestResult r =
        runInGuest(machine, "dd if=/dev/port bs=1 skip=97 count=1 2>/dev/null | od -An -tu1");
    return r.status == 0 && !r.output.empty() && (std::stoi(r.output) & 3) == 3;
}

bool speakerSoundsWithin(bool sounding, int ms) {
    for (int waited = 0; waited <= ms; waited += 20) {
        if (speakerSounding() == sounding)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A console keeps a tone sounding until told: whichever way a run ends, the speaker is off
// within a fifth of a second, also where the run could not tell it (a hang-up, SIGKILL).
TEST_F(AtTheLinuxConsole, SpeakerIsOffHoweverTheRunEnds) {
    struct Case {
        const char* what;
        std::string end; // shell text, with PID the tone's process; "" for Ctrl-C typed
        int status;      // -1: not waited for
    };
    const Case cases[] = {
        {"the tone's end", "", 0},
        {"Ctrl-C", "", 255},
        {"SIGTERM", "kill -TERM $PID", 143},
        {"SIGHUP", "kill -HUP $PID", 129},
        {"SIGQUIT", "kill -QUIT $PID", 131},
        {"SIGKILL", "kill -KILL $PID", 137},
        // The controlling process leaves: the kernel hangs the console up, and every call
        // on it fails from then on.
        {"a hang-up", "kill -KILL $LEADER", -1},
    };
    const int vt = 14;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ends = std::string(c.what) == "the tone's end";
        ASSERT_EQ(runInGuest(machine, "rm -f /run/tone.status; chvt " + std::to_string(vt) +
                                          "; (setsid -c sh -c 'echo $$ >/run/leader; "
                                          "/bin/console_tone 2000 " +
                                          (ends ? "700" : "20000") +
                                          "; echo $? >/run/tone.status' <>/dev/tty" +
                                          std::to_string(vt) +
                                          " >&0 2>&0 &) </dev/null >/dev/null 2>&1")
                      .status,
                  0);
        ASSERT_TRUE(speakerSoundsWithin(true, 3000)) << "no tone";
        if (!ends) {
            if (c.end.empty())
                press({{"ctrl", "c"}});
            else
                ASSERT_EQ(runInGuest(machine, "LEADER=$(cat /run/leader); PID=$(pidof "
                                              "console_tone); " +
                                                  c.end)
                              .status,
                          0);
        }
        EXPECT_TRUE(speakerSoundsWithin(false, ends ? 1500 : 200)) << "the tone goes on";
        if (c.status >= 0) {
            const GuestResult r = runInGuest(
                machine, "for i in $(seq 100); do [ -s /run/tone.status ] && break; sleep 0.05; "
                         "done; cat /run/tone.status");
            EXPECT_EQ(r.output, std::to_string(c.status) + "\n");
        }
        runInGuest(machine, "while pidof console_tone; do sleep 0.05; done");
    }
}

// Last: the recording is whole once the machine has stopped. The recording leaves the
// silences out, so the tones follow one another; frequencies must be within 3 %.
TEST_F(AtTheLinuxConsole, PCSpeakerSoundedTheCreatorsTonesInOrder) {
    stopMachine(machine);
    WavData wav;
    std::string error;
    ASSERT_TRUE(readWav(machine.wavPath, &wav, &error)) << error;
    const std::vector<HalfWave> waves = halfWaves(wav);
    std::printf("speaker: %zu frames at %d Hz, %zu half-waves\n",
                wav.samples.size() / static_cast<size_t>(wav.channels > 0 ? wav.channels : 1),
                wav.sampleRate, waves.size());
    long at = 0;
    auto tone = [&](int hz, const std::string& what) {
        const long found = findTone(waves, at, hz, 0.03);
        EXPECT_GE(found, 0) << what << ": no " << hz << " Hz tone after half-wave " << at;
        if (found >= 0)
            at = found + 12;
    };
    // A buzz's tones last 10 ms, shorter than most of their half-waves, and a half-wave of
    // one runs into the next where both are high. What always shows: the low half-wave of
    // each 120 Hz tone, and between the two the 40, 20 and 40 Hz tones as one high stretch
    // of about 30 ms.
    auto halfWave = [&](double ms, bool atLeast, const std::string& what) {
        const long found = findHalfWave(waves, at, ms, atLeast ? 0 : 0.08, atLeast);
        EXPECT_GE(found, 0) << what << ": no half-wave of " << (atLeast ? "at least " : "") << ms
                            << " ms after half-wave " << at;
        at = found >= 0 ? found + 1 : at;
    };
    auto buzz = [&](const std::string& what) {
        halfWave(4.17, false, what + ", its first 120 Hz tone");
        halfWave(25, true, what + ", its 40, 20 and 40 Hz tones");
        halfWave(4.17, false, what + ", its last 120 Hz tone");
    };
    for (const Locale& locale : locales) {
        const std::string run = std::string("not found in ") + locale.name;
        for (int hz : {2000, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000})
            tone(hz, run + ", the alarm");
        buzz(run + ", the first buzz");
        buzz(run + ", the second buzz");
    }
    for (int hz : {1900, 2800, 2800, 1900})
        tone(hz, "the failed write");
}

} // namespace
