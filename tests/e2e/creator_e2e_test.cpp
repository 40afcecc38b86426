// The built creator in a pseudo-terminal: its screens, the data file it leaves, its exit
// status and the tones it sounds, captured through the sound system's file device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "as_nobody.h"
#include "creator_rows.h"
#include "expected_screens.h"
#include "pty_harness.h"
#include "raider_fixture.h"
#include "raider_words.h"
#include "record.h"
#include "scratch_dir.h"
#include "screen_text.h"
#include "wav_reader.h"

namespace {

namespace fs = std::filesystem;

// ---- Texts as the terminal shows them (UTF-8) ----

const std::string errorLine = "****  Error writing new VORNAKIL.DAT  ****";

// ---- The data file ----

// Slot 0 of distinct bytes; slot 1 a used raider with long names and stray bytes behind
// them, shields and corbomite above their floors, fighters below; a ten-byte tail.
std::string knownFile() {
    std::string slot0(recordSize, '\0');
    for (int i = 0; i < recordSize; ++i)
        slot0[static_cast<size_t>(i)] = static_cast<char>(i * 37 + 11);
    const Raider slot1{.name = "Grak the Old Pirate!",     // 20 characters
                       .ship = "Rusty Bucket of Doom 123", // 24 characters
                       .location = 250,
                       .fighters = 100,
                       .shields = 7600,
                       .corbomite = 1234,
                       .destination = -1234,
                       .grudge1 = -15,
                       .grudge2 = 0,
                       .grudge3 = 30000,
                       .attitude = 9};
    return slot0 + recordBytes(slot1, Tails::letters) + "TAIL-BYTES";
}

// ---- Colours ----

testing::AssertionResult coloured(const PtySession& s, int row, int first, int last, int fg, int bg,
                                  bool blink = false) {
    for (int column = first; column <= last; ++column) {
        const TermCell c = s.cell(column, row);
        // A blank shows no foreground, and the terminal need not be sent one for it.
        const bool fgShown = c.ch != U' ';
        if ((fgShown && c.fg != paletteToAnsi(fg)) || c.bg != paletteToAnsi(bg) || c.blink != blink)
            return testing::AssertionFailure()
                   << "row " << row << " column " << column << ": colours " << c.fg << " on "
                   << c.bg << (c.blink ? " blinking" : "") << ", expected " << fg << " on " << bg
                   << (blink ? " blinking" : "") << " (palette numbers)";
    }
    return testing::AssertionSuccess();
}

// ---- Captured tones ----

struct Tone {
    int hz; // 0: the speaker is off
    int ms;
};

std::vector<Tone> tensOfMs(std::initializer_list<int> frequencies) {
    std::vector<Tone> tones;
    for (int hz : frequencies)
        tones.push_back({hz, 10});
    return tones;
}

const std::vector<Tone> alarm =
    tensOfMs({2000, 2200, 2300, 2400, 2500, 2600, 2700, 2800, 2900, 3000});
const std::vector<Tone> buzz = tensOfMs({60, 80, 120, 80, 40, 20, 40, 60, 80, 120});
const std::vector<Tone> writeErrorTones = {{1900, 20}, {2800, 15}, {0, 800}, {2800, 20},
                                           {0, 350},   {1900, 20}, {0, 500}};

// The samples must be exactly the tones one after another: silence as zeros, each tone a
// square wave that starts on its high half-wave. A sample within one sample of an ideal
// edge may be either level. Returns the first fault, or "" when there is none.
std::string toneFault(const WavData& wav, const std::vector<Tone>& tones) {
    if (wav.channels != 1)
        return "capture has " + std::to_string(wav.channels) + " channels";
    const long rate = wav.sampleRate;
    long total = 0;
    for (const Tone& t : tones)
        total += t.ms * rate / 1000;
    if (static_cast<long>(wav.samples.size()) != total)
        return "capture holds " + std::to_string(wav.samples.size()) + " frames, expected " +
               std::to_string(total);
    long at = 0;
    for (size_t k = 0; k < tones.size(); ++k) {
        const Tone& t = tones[k];
        const long frames = t.ms * rate / 1000;
        for (long i = 0; i < frames; ++i) {
            const int sample = wav.samples[static_cast<size_t>(at + i)];
            const std::string where = " in step " + std::to_string(k) + " (" +
                                      std::to_string(t.hz) + " Hz) at frame " + std::to_string(i);
            if (t.hz == 0) {
                if (sample != 0)
                    return "sound" + where;
                continue;
            }
            if (sample == 0)
                return "silence" + where;
            // Half-waves since the tone began, in units of 1 / rate.
            const long long halves = 2LL * t.hz * i;
            const long long intoHalf = halves % rate;
            const bool nearEdge = intoHalf < 2LL * t.hz || rate - intoHalf < 2LL * t.hz;
            const bool high = halves / rate % 2 == 0;
            if (!nearEdge && (sample > 0) != high)
                return std::string(high ? "low" : "high") + " sample" + where;
        }
        at += frames;
    }
    return "";
}

std::vector<Tone> joined(std::initializer_list<std::vector<Tone>> parts) {
    std::vector<Tone> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// ---- The runs ----

// Each test has a working directory for the data file and a home whose sound configuration
// sends the default device into a WAV file.
class CreatorRun : public testing::Test {
  protected:
    void SetUp() override {
        work = scratch.file("work");
        home = scratch.file("home");
        fs::create_directory(work);
        fs::create_directory(home);
        std::ofstream(home + "/.asoundrc") << "pcm.!default { type file; slave.pcm \"null\"; "
                                              "file \""
                                           << capturePath() << "\"; format \"wav\" }\n";
    }

    std::string dataPath() const { return work + "/VORNAKIL.DAT"; }
    std::string capturePath() const { return home + "/capture.wav"; }

    PtyOptions options() const {
        PtyOptions o;
        o.workDir = work;
        o.env = {"HOME=" + home, "XDG_CONFIG_HOME", "ALSA_CONFIG_PATH", "ALSA_CONFIG_DIR",
                 // LeakSanitizer cannot run under a tracer.
                 "ASAN_OPTIONS=detect_leaks=0"};
        return o;
    }

    // The creator, or the creator behind a wrapper (a tracer, a change of user).
    testing::AssertionResult start(PtySession& s, std::vector<std::string> wrapper = {}) {
        PtyOptions o = options();
        if (wrapper.empty())
            return s.start(programPath("creator"), o);
        o.args.assign(wrapper.begin() + 1, wrapper.end());
        for (const std::string& word : launchCommand(programPath("creator")))
            o.args.push_back(word);
        return s.start(wrapper.front(), o);
    }

    void expectTones(const std::vector<Tone>& tones) {
        WavData wav;
        std::string error;
        ASSERT_TRUE(readWav(capturePath(), &wav, &error)) << error;
        EXPECT_EQ(toneFault(wav, tones), "");
    }

    void expectNoTones() { EXPECT_FALSE(fs::exists(capturePath())) << "a tone sounded"; }

    // The rows the screen sets and their colours, as the shared screen has them.
    static void expectRowsAndColours(const PtySession& s, const ExpectedScreen& want,
                                     const std::vector<int>& rows) {
        for (int row : rows)
            EXPECT_EQ(s.rowText(row), want.rows[static_cast<size_t>(row - 1)]) << "row " << row;
        for (const ColourSpan& c : want.colours)
            EXPECT_TRUE(coloured(s, c.row, c.first, c.last, c.fg, c.bg, c.blink));
    }

    void expectBanner(const PtySession& s) {
        ExpectedScreen want;
        want.rows.assign(25, "");
        addCreatorBanner(want);
        expectRowsAndColours(s, want, {1, 2, 3, 4, 5, 6, 7});
    }

    // The footer box from column, its ┤ under ┐ and over ┘, and the cleared row below.
    void expectFooterBox(const PtySession& s, int column, int topRow) {
        ExpectedScreen want;
        want.rows.assign(25, "");
        addCreatorFooterBox(want, column, topRow);
        expectRowsAndColours(s, want, {topRow, topRow + 1, topRow + 2, topRow + 3});
        const int right = column + 74;
        EXPECT_EQ(s.cell(right, topRow).ch, U'\u2510');
        EXPECT_EQ(s.cell(right, topRow + 1).ch, U'\u2524');
        EXPECT_EQ(s.cell(right, topRow + 2).ch, U'\u2518');
    }

    // The only changes are to bytes 70 to 139; the names keep their old tails.
    void expectOnlySlotOneRewritten(const std::string& before, const std::string& after) {
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(after.substr(0, 70), before.substr(0, 70));
        EXPECT_EQ(after.substr(140), before.substr(140));
        const VornakilRecord old = recordInSlot(before, 1);
        const VornakilRecord r = recordInSlot(after, 1);
        EXPECT_EQ(shortStringValue(r.name), "Kaldo The Hunter");
        EXPECT_EQ(shortStringValue(r.ship), "The Taurean Nite Mare");
        EXPECT_TRUE(std::equal(r.name.bytes + 17, r.name.bytes + 26, old.name.bytes + 17));
        EXPECT_TRUE(std::equal(r.ship.bytes + 22, r.ship.bytes + 26, old.ship.bytes + 22));
    }

    ScratchDir scratch;
    std::string work, home;
};

TEST_F(CreatorRun, StatisticsScreenShowsWhatIsWrittenToSlotOne) {
    const std::string before = knownFile();
    writeFileBytes(dataPath(), before);
    PtySession s;
    ASSERT_TRUE(start(s));
    ASSERT_EQ(s.waitForExit(), 0) << s.dump();

    const std::optional<std::string> after = readFileBytes(dataPath());
    ASSERT_TRUE(after.has_value());
    expectOnlySlotOneRewritten(before, *after);
    const VornakilRecord r = recordInSlot(*after, 1);
    EXPECT_EQ(r.shields, 7600) << "shields above their floor are kept";
    EXPECT_EQ(r.corbomite, 1234) << "corbomite above its floor is kept";
    ASSERT_TRUE(r.attitude >= 0 && r.attitude <= 7);

    expectBanner(s);
    const std::string title = "Current Statistics For The Invincible Vornakil Kaldo The Hunter";
    EXPECT_EQ(s.rowText(9), rowOf({{9, title}}));
    EXPECT_TRUE(coloured(s, 9, 9, 71, 15, 0));
    EXPECT_EQ(s.rowText(11), rowOf({{5, "He Is Flying The Taurean Nite Mare"},
                                    {43, "His General Attitude Is " +
                                             std::string(creatorAttitudeWords[r.attitude])}}));
    EXPECT_EQ(s.rowText(13),
              rowOf({{8, "Fighters on Hand.... : " + numberText(r.fighters, 5, true)},
                     {45, " #1 Grudge...... : " + grudgeText(r.grudge1)}}));
    EXPECT_EQ(s.rowText(14), rowOf({{8, "Total Shields....... : " + numberText(r.shields, 6, true)},
                                    {45, " #2 Grudge...... : " + grudgeText(r.grudge2)}}));
    EXPECT_EQ(s.rowText(15),
              rowOf({{8, "Corbomite Level..... : " + numberText(r.corbomite, 6, false)},
                     {45, " #3 Grudge...... : " + grudgeText(r.grudge3)}}));
    EXPECT_EQ(s.rowText(14).substr(7, 30), "Total Shields....... :   7,600");
    EXPECT_EQ(s.rowText(15).substr(7, 29), "Corbomite Level..... :   1234");
    EXPECT_EQ(s.rowText(17),
              rowOf({{7, "Present Sector Location Is " + std::to_string(r.location)},
                     {45, "Current Sector Heading Is " + std::to_string(r.destination)}}));
    EXPECT_TRUE(coloured(s, 11, 5, 80, 4, 0));
    EXPECT_TRUE(coloured(s, 17, 7, 80, 4, 0));
    for (int row : {13, 14, 15})
        EXPECT_TRUE(coloured(s, row, 8, 80, 3, 0));
    for (int row : {8, 10, 12, 16, 18, 23, 24, 25})
        EXPECT_EQ(s.rowText(row), "") << "row " << row;
    expectFooterBox(s, 3, 19);
    EXPECT_TRUE(coloured(s, 19, 1, 2, 9, 0));
    expectNoTones();
}

// A second run starts from the first run's raider: the counts at their floors carry over.
TEST_F(CreatorRun, SecondRunKeepsTheCountsTheFirstRaised) {
    writeFileBytes(dataPath(), knownFile());
    PtySession first;
    ASSERT_TRUE(start(first));
    ASSERT_EQ(first.waitForExit(), 0);
    const std::string between = *readFileBytes(dataPath());
    PtySession second;
    ASSERT_TRUE(start(second));
    ASSERT_EQ(second.waitForExit(), 0);
    const std::string after = *readFileBytes(dataPath());
    expectOnlySlotOneRewritten(between, after);
    EXPECT_EQ(recordInSlot(after, 1).fighters, recordInSlot(between, 1).fighters);
    EXPECT_EQ(recordInSlot(after, 1).shields, 7600);
    EXPECT_EQ(recordInSlot(after, 1).corbomite, 1234);
}

TEST_F(CreatorRun, FileThatCannotBeOpenedTakesTheNotFoundPath) {
    struct Case {
        const char* what;
        const char* directory; // made in place of the file, or nullptr
    };
    const Case cases[] = {
        {"missing file", nullptr},
        {"directory of that name", "VORNAKIL.DAT"},
        {"directory of that name in other case", "Vornakil.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work);
        fs::create_directory(work);
        fs::remove(capturePath());
        if (c.directory != nullptr)
            fs::create_directory(work + "/" + c.directory);
        const auto entriesBefore = std::distance(fs::directory_iterator(work), {});

        PtySession s;
        ASSERT_TRUE(start(s));
        EXPECT_EQ(s.waitForExit(), 1) << s.dump();
        std::vector<int> everyRow;
        for (int row = 1; row <= 25; ++row)
            everyRow.push_back(row);
        expectRowsAndColours(s, creatorNotFoundScreen(), everyRow);
        expectTones(joined({alarm, buzz, buzz}));
        EXPECT_EQ(std::distance(fs::directory_iterator(work), {}), entriesBefore)
            << "a file was created";
    }
}

// Root may open any file for writing, so the creator runs as nobody here.
TEST_F(CreatorRun, ReadOnlyFileTakesTheNotFoundPathAndStaysUnchanged) {
    if (!asNobodySkipReason().empty())
        GTEST_SKIP() << asNobodySkipReason();
    ASSERT_EQ(chmod(scratch.path.c_str(), 0755), 0);
    ASSERT_EQ(chmod(work.c_str(), 0755), 0);
    ASSERT_EQ(chmod(home.c_str(), 0777), 0); // so nobody can write the capture
    const std::string before = knownFile();
    writeFileBytes(dataPath(), before);
    ASSERT_EQ(chmod(dataPath().c_str(), 0444), 0);

    PtySession s;
    ASSERT_TRUE(startAsNobody(s, "creator", options()));
    EXPECT_EQ(s.waitForExit(), 1) << s.dump();
    EXPECT_EQ(s.rowText(9), rowOf({{28, "VORNAKIL.DAT  not found!"}}));
    EXPECT_EQ(s.rowText(10), rowOf({{28, "------> Halting! <------"}}));
    expectFooterBox(s, 2, 12);
    expectTones(joined({alarm, buzz, buzz}));
    EXPECT_EQ(readFileBytes(dataPath()), before);
}

TEST_F(CreatorRun, FileWithoutAWholeSlotOneEndsWithTheRuntimeErrorReport) {
    for (size_t size : {0, 70, 139}) {
        SCOPED_TRACE(size);
        const std::string before = knownFile().substr(0, size);
        writeFileBytes(dataPath(), before);
        PtySession s;
        ASSERT_TRUE(start(s));
        EXPECT_EQ(s.waitForExit(), 100) << s.dump();
        expectBanner(s);
        const std::optional<TermPos> report = s.findText("Runtime error 100 at ");
        ASSERT_TRUE(report.has_value()) << s.dump();
        EXPECT_EQ(report->column, 1);
        const std::string line = s.rowText(report->row);
        EXPECT_EQ(line.size(), 31u) << line;
        EXPECT_EQ(line.substr(25, 1), ":") << line;
        EXPECT_EQ(line.back(), '.') << line;
        for (int row = 8; row <= 25; ++row) {
            if (row != report->row) {
                EXPECT_EQ(s.rowText(row), "") << "row " << row;
            }
        }
        EXPECT_EQ(readFileBytes(dataPath()), before);
        expectNoTones();
    }
}

// The write-back fails for real: a tracer makes the system call on the data file fail.
TEST_F(CreatorRun, FailedWriteBackReportsOnRowElevenAndEndsWithTheError) {
    if (!straceWorks())
        GTEST_SKIP() << straceSkipReason();
    struct Case {
        const char* what;
        const char* inject;
        int status;
    };
    const Case cases[] = {
        {"write fails with EIO", "inject=write:error=EIO", 5},
        {"write stores nothing", "inject=write:retval=0", 101},
        {"seek back fails", "inject=lseek:error=ESPIPE:when=2", 29},
        {"flush to disk fails", "inject=fdatasync:error=ENOSPC", 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(capturePath());
        const std::string before = knownFile();
        writeFileBytes(dataPath(), before);
        const std::string trace = home + "/trace.txt";

        PtySession s;
        ASSERT_TRUE(start(s, {"/usr/bin/strace", "-f", "-o", trace, "-e",
                              "trace=lseek,read,write,fdatasync,close", "-e", c.inject, "-P",
                              fs::canonical(work).string() + "/VORNAKIL.DAT"}));
        EXPECT_EQ(s.waitForExit(), c.status) << s.dump();

        // The error line over the statistics screen, in light cyan on black.
        const std::string row11 = s.rowText(11);
        EXPECT_EQ(row11.substr(0, 20), "    He Is Flying The");
        EXPECT_EQ(row11.substr(20, 42), errorLine);
        EXPECT_EQ(row11.substr(62, 4), " Is ") << row11;
        EXPECT_TRUE(coloured(s, 11, 21, 62, 11, 0));
        EXPECT_TRUE(coloured(s, 11, 63, 65, 4, 0));
        EXPECT_TRUE(s.rowText(9).find("Kaldo The Hunter") != std::string::npos);
        expectFooterBox(s, 3, 19);
        expectTones(writeErrorTones);

        // A record that reached the file before the failure has been replaced by the old one.
        EXPECT_EQ(readFileBytes(dataPath()), before);

        // The injected failure, then the file is still closed.
        const std::string traced = *readFileBytes(trace);
        const size_t injected = traced.find("(INJECTED)");
        ASSERT_NE(injected, std::string::npos) << traced;
        EXPECT_NE(traced.find("close(", injected), std::string::npos) << traced;
    }
}

} // namespace
