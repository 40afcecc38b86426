// End-to-end tests of the tone speaker: tone_player stretches with a HOME of its own whose
// sound configuration either routes the default device into a WAV file (the null device
// behind it keeps no time, so these stretches are fast) or names a card that does not exist.
#include "pty_harness.h"
#include "scratch_dir.h"
#include "wav_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr long rate = 48000;
constexpr long framesPerMs = rate / 1000;
constexpr int highestSilentHz = 18;

struct Step {
    int hz; // 0: a pause with the speaker off
    int ms;
};

std::string stepArgument(const Step& step) {
    return std::to_string(step.hz) + ":" + std::to_string(step.ms);
}

// The child's environment: ours, with HOME replaced and no other say in ALSA's configuration.
// A traced child runs without the leak checker, which cannot work under ptrace.
std::vector<std::string> childEnvironment(const fs::path& home, bool traced) {
    std::vector<std::string> env;
    std::string asanOptions;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (name == "ASAN_OPTIONS") {
            asanOptions = text.substr(name.size() + 1);
        } else if (name != "HOME" && name != "XDG_CONFIG_HOME" && name.rfind("ALSA_", 0) != 0) {
            env.push_back(text);
        }
    }
    if (traced) {
        asanOptions += asanOptions.empty() ? "detect_leaks=0" : ":detect_leaks=0";
    }
    if (!asanOptions.empty()) {
        env.push_back("ASAN_OPTIONS=" + asanOptions);
    }
    env.push_back("HOME=" + home.string());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

class SpeakerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        home = scratch.path;
    }

    fs::path capturePath() const { return home / "capture.wav"; }
    fs::path stderrPath() const { return home / "stderr.txt"; }

    void writeSoundConfig(const std::string& text) { std::ofstream(home / ".asoundrc") << text; }

    void useCaptureDevice() {
        writeSoundConfig("pcm.!default { type file; slave.pcm \"null\"; file \"" +
                         capturePath().string() + "\"; format \"wav\" }\n");
    }

    void useMissingDevice() { writeSoundConfig("pcm.!default { type hw; card \"NoSuchCard\" }\n"); }

    // Starts the tool (after the words of prefix, e.g. a tracer) with stdout to stdoutFd
    // (or /dev/null when -1) and stderr to stderrPath().
    pid_t start(const std::vector<Step>& steps, const std::vector<std::string>& prefix = {},
                int stdoutFd = -1) {
        std::vector<std::string> args = prefix;
        for (const std::string& word : launchCommand(toolPath("tone_player")))
            args.push_back(word);
        for (const Step& step : steps) {
            args.push_back(stepArgument(step));
        }
        std::vector<std::string> env = childEnvironment(home, !prefix.empty());
        std::vector<char*> argv = pointers(args);
        std::vector<char*> envp = pointers(env);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (stdoutFd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        posix_spawn_file_actions_addopen(&actions, 2, stderrPath().c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    // Exit status, or -1 when the child could not start or died by a signal.
    static int waitFor(pid_t pid) {
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

    int run(const std::vector<Step>& steps, const std::vector<std::string>& prefix = {}) {
        return waitFor(start(steps, prefix));
    }

    ScratchDir scratch;
    fs::path home;
};

// ---- What the capture should hold ----

// A stretch of the capture in frames; hz 0 is silence.
struct Segment {
    int hz;
    long start;
    long end;
};

// The device opens with the first tone that sounds, so the capture starts there; every
// pause after it is in the capture at its full length.
std::vector<Segment> expectedLayout(const std::vector<Step>& steps) {
    std::vector<Segment> layout;
    long at = 0;
    for (const Step& step : steps) {
        bool sounds = step.hz > highestSilentHz;
        if (layout.empty() && !sounds) {
            continue;
        }
        long end = at + step.ms * framesPerMs;
        if (end > at) {
            layout.push_back({sounds ? step.hz : 0, at, end});
        }
        at = end;
    }
    return layout;
}

struct Stretch {
    bool sound;
    long start;
    long length;
};

// Splits samples into alternating stretches of sound and of silence (zero samples).
std::vector<Stretch> soundAndSilence(const std::vector<std::int16_t>& samples) {
    std::vector<Stretch> stretches;
    for (long i = 0; i < static_cast<long>(samples.size()); ++i) {
        bool sound = samples[static_cast<size_t>(i)] != 0;
        if (stretches.empty() || stretches.back().sound != sound) {
            stretches.push_back({sound, i, 0});
        }
        ++stretches.back().length;
    }
    return stretches;
}

std::vector<Stretch> expectedStretches(const std::vector<Segment>& layout) {
    std::vector<Stretch> stretches;
    for (const Segment& segment : layout) {
        bool sound = segment.hz != 0;
        if (stretches.empty() || stretches.back().sound != sound) {
            stretches.push_back({sound, segment.start, 0});
        }
        stretches.back().length += segment.end - segment.start;
    }
    return stretches;
}

std::string describe(const std::vector<Stretch>& stretches) {
    std::ostringstream out;
    for (const Stretch& stretch : stretches) {
        out << (stretch.sound ? " sound " : " silence ") << double(stretch.length) / framesPerMs
            << "ms@" << double(stretch.start) / framesPerMs;
    }
    return out.str();
}

// Frequency from the sign changes strictly inside [start, end): half-waves between the
// first and the last change over the time between them. 0 when fewer than four changes.
double measuredHz(const std::vector<std::int16_t>& samples, long start, long end) {
    std::vector<long> changes;
    for (long i = start + 1; i < end; ++i) {
        if ((samples[static_cast<size_t>(i - 1)] > 0) != (samples[static_cast<size_t>(i)] > 0)) {
            changes.push_back(i);
        }
    }
    if (changes.size() < 4) {
        return 0;
    }
    double halfWaves = static_cast<double>(changes.size() - 1);
    double seconds = static_cast<double>(changes.back() - changes.front()) / rate;
    return halfWaves / 2 / seconds;
}

// Every sample against the square wave asked for: zero in silences; in a tone, the same
// level throughout, high for the first half of every period counted from the tone's start
// and low for the second. A sample less than one sample from an ideal edge may be either.
// Returns the first fault, or "" when there is none.
std::string waveformFault(const std::vector<std::int16_t>& samples,
                          const std::vector<Segment>& layout) {
    long expectedLength = layout.empty() ? 0 : layout.back().end;
    if (static_cast<long>(samples.size()) != expectedLength) {
        return "capture holds " + std::to_string(samples.size()) + " frames, expected " +
               std::to_string(expectedLength);
    }
    int level = 0;
    for (const Segment& segment : layout) {
        for (long i = segment.start; i < segment.end; ++i) {
            int sample = samples[static_cast<size_t>(i)];
            std::string where = " at frame " + std::to_string(i) + " (" +
                                std::to_string(segment.hz) + " Hz segment from frame " +
                                std::to_string(segment.start) + ")";
            if (segment.hz == 0) {
                if (sample != 0) {
                    return "sound in a silence" + where;
                }
                continue;
            }
            if (sample == 0) {
                return "silence in a tone" + where;
            }
            if (level == 0) {
                level = std::abs(sample);
            } else if (std::abs(sample) != level) {
                return "level " + std::to_string(sample) + " not +-" + std::to_string(level) +
                       where;
            }
            long long halfWaveUnits = 2LL * segment.hz * (i - segment.start); // rate units
            long long sinceEdge = halfWaveUnits % rate;
            bool nearEdge = sinceEdge < 2LL * segment.hz || rate - sinceEdge < 2LL * segment.hz;
            bool high = (halfWaveUnits / rate) % 2 == 0;
            if (!nearEdge && (sample > 0) != high) {
                return std::string(high ? "low" : "high") + " sample in the " +
                       (high ? "high" : "low") + " half-wave" + where;
            }
        }
    }
    return "";
}

// ---- Captured cues ----

struct CueCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const CueCase& cue, std::ostream* out) {
    *out << cue.name;
}

class SpeakerCaptureTest : public SpeakerTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(SpeakerCaptureTest, CaptureHoldsTheTonesAndSilencesAsked) {
    const std::vector<Step>& steps = GetParam().steps;
    useCaptureDevice();
    ASSERT_EQ(run(steps), 0);
    EXPECT_EQ(readFileBytes(stderrPath()).value_or(""), "");

    WavData wav;
    std::string error;
    ASSERT_TRUE(readWav(capturePath().string(), &wav, &error)) << error;
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sampleRate, rate);
    const std::vector<std::int16_t>& samples = wav.samples;
    std::vector<Segment> layout = expectedLayout(steps);

    // Sound and silence are told apart by the samples alone: each run within 1 ms.
    std::vector<Stretch> found = soundAndSilence(samples);
    std::vector<Stretch> asked = expectedStretches(layout);
    ASSERT_EQ(found.size(), asked.size())
        << "found:" << describe(found) << "\nasked:" << describe(asked);
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(found[i].sound, asked[i].sound) << "run " << i;
        EXPECT_NEAR(double(found[i].start), double(asked[i].start), framesPerMs) << "run " << i;
        EXPECT_NEAR(double(found[i].length), double(asked[i].length), framesPerMs) << "run " << i;
    }

    // Tones next to each other (2800 and 2900 Hz) cannot be split reliably from the
    // samples alone, so each tone's frequency is measured over its asked span, where at
    // least two periods fit. The waveform check below pins every boundary to the sample.
    for (const Segment& segment : layout) {
        if (segment.hz == 0 || segment.hz * (segment.end - segment.start) < 2 * rate) {
            continue;
        }
        EXPECT_NEAR(measuredHz(samples, segment.start, segment.end), segment.hz, segment.hz * 0.01)
            << "tone at frame " << segment.start;
    }

    EXPECT_EQ(waveformFault(samples, layout), "");
}

std::vector<Step> tonesOf10Ms(std::vector<int> frequencies) {
    std::vector<Step> steps;
    for (int hz : frequencies) {
        steps.push_back({hz, 10});
    }
    return steps;
}

INSTANTIATE_TEST_SUITE_P(
    Cues, SpeakerCaptureTest,
    ::testing::Values(
        CueCase{"Alarm", tonesOf10Ms({2000, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000})},
        // Mostly shorter than one period: only the sample check sees these tones.
        CueCase{"Buzz", tonesOf10Ms({60, 80, 120, 80, 40, 20, 40, 60, 80, 120})},
        CueCase{"WriteErrorTones",
                {{1900, 20}, {2800, 15}, {0, 800}, {2800, 20}, {0, 350}, {1900, 20}, {0, 500}}},
        CueCase{"LowestSoundingTone", {{19, 200}}},
        CueCase{"TonesOf18HzAndBelowAreSilences", {{2000, 10}, {18, 50}, {1, 20}, {2000, 10}}},
        CueCase{"SilenceBeforeTheFirstToneIsNotCaptured", {{0, 30}, {5, 30}, {2500, 20}}},
        // Half-waves of fractional length, and durations off the 10 ms grid.
        CueCase{"OddFrequenciesAndDurations",
                {{1000, 1}, {1500, 3}, {0, 7}, {440, 123}, {2999, 1}, {0, 1}, {1234, 17}}}),
    [](const ::testing::TestParamInfo<CueCase>& row) { return std::string(row.param.name); });

// ---- The sound system is left alone until a tone sounds ----

TEST_F(SpeakerTest, NoToneMeansNoDeviceOpened) {
    useCaptureDevice();
    ASSERT_EQ(run({{0, 10}, {18, 10}, {5, 10}}), 0);
    EXPECT_FALSE(fs::exists(capturePath()));
    EXPECT_EQ(readFileBytes(stderrPath()).value_or(""), "");
}

TEST_F(SpeakerTest, NoToneMeansNoSoundConfigurationRead) {
    if (!straceWorks()) {
        GTEST_SKIP() << straceSkipReason();
    }
    useCaptureDevice();
    fs::path trace = home / "trace.txt";
    std::vector<std::string> tracer = {"strace", "-f", "-e", "trace=openat", "-o", trace.string()};

    ASSERT_EQ(run({{0, 10}, {18, 10}}, tracer), 0);
    std::string quiet = readFileBytes(trace).value_or("");
    EXPECT_EQ(quiet.find("/usr/share/alsa"), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find(".asoundrc"), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find("/dev/snd"), std::string::npos) << quiet;

    // The same trace of a run with a tone does show the configuration being read.
    ASSERT_EQ(run({{2000, 10}}, tracer), 0);
    std::string loud = readFileBytes(trace).value_or("");
    EXPECT_NE(loud.find("/usr/share/alsa"), std::string::npos) << loud;
    EXPECT_NE(loud.find((home / ".asoundrc").string()), std::string::npos) << loud;
}

// ---- Without a device ----

TEST_F(SpeakerTest, WithoutADeviceTonesAreSilentAndPausesStillTakeTheirTime) {
    useMissingDevice();
    std::vector<Step> steps = {{1900, 200}, {0, 300}, {2800, 100}, {10, 50}};
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run(steps), 0);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(650));
    EXPECT_EQ(readFileBytes(stderrPath()).value_or(""), "")
        << "the sound system's complaints reached stderr";
}

// A signal ends a pause early, so the program can act on it at once.
TEST_F(SpeakerTest, SignalCutsAPauseShort) {
    useMissingDevice();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = start({{2000, 60000}}, {}, out[1]);
    close(out[1]);
    ASSERT_GT(pid, 0);
    char ready[8] = {};
    ASSERT_EQ(read(out[0], ready, 7), 7);
    close(out[0]);
    ASSERT_EQ(std::string(ready), "playing");

    // The signal may land just before the pause starts; sending it again then covers it.
    auto started = std::chrono::steady_clock::now();
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        kill(pid, SIGTERM);
        usleep(100000);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the pause ran on after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
}

} // namespace
