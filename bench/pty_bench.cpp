// pty_bench: runs a program in a pseudo-terminal of its own, in DIR, and reports on it.
//
//   pty_bench typeahead DIR KEYS PROGRAM [ARGS]   the viewer's first page, then KEYS "+"
//                                                 typed ahead at once: the time until the
//                                                 right slot's page is on the screen
//   pty_bench flip DIR FLIPS PROGRAM [ARGS]       the first page, then FLIPS times a "+"
//                                                 and its page, then "q"
//   pty_bench burst DIR KEYS PROGRAM [ARGS]       once the program has written its first
//                                                 screen and gone quiet, KEYS "+" and a
//                                                 "q" typed ahead at once: the time until
//                                                 it has ended (status 0)
//   pty_bench run DIR PROGRAM [ARGS]              to the end, typing nothing
//   pty_bench frames DIR FLIPS OUT PROGRAM [ARGS] as flip, and the bytes of the first page
//                                                 and of each flip written to OUT, each
//                                                 after its length (4 bytes, little-endian)
//   pty_bench latency DIR FLIPS PROGRAM [ARGS]    as flip: the median time from typing a
//                                                 "+" to its page on the screen with the
//                                                 cursor back behind the prompt, which
//                                                 the page's last bytes put there
//
// PROGRAM is a path, not looked up in PATH; it may be a wrapper (strace, time) around
// the viewer or the creator. Prints one line of figures; the exit status is 0 when every
// page came out as expected.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cp437.h"
#include "pty_harness.h"
#include "raider_words.h"
#include "record.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds longWait{120000};

struct RaiderFile {
    std::string path;
    int32_t raiders = 0; // the slots the viewer pages through
};

bool readRaiderFile(const std::string& dir, RaiderFile& f) {
    f.path = dir + "/VORNAKIL.DAT";
    struct stat st;
    if (stat(f.path.c_str(), &st) != 0) {
        std::perror(f.path.c_str());
        return false;
    }
    int32_t records = static_cast<int32_t>(st.st_size / recordSize);
    if (records > 32768)
        records = 32768;
    f.raiders = records - 1;
    if (f.raiders < 1) {
        std::fprintf(stderr, "%s holds no raider\n", f.path.c_str());
        return false;
    }
    return true;
}

std::string numberRow(int32_t slot, int32_t raiders) {
    return "      Vornakil Record No. " + std::to_string(slot) + " of " + std::to_string(raiders);
}

// Row 10 as the viewer shows the slot: its name, or the unused-slot marker.
std::string nameRow(const RaiderFile& f, int32_t slot) {
    std::ifstream in(f.path, std::ios::binary);
    in.seekg(std::streamoff{slot} * recordSize);
    uint8_t bytes[recordSize] = {};
    in.read(reinterpret_cast<char*>(bytes), recordSize);
    VornakilRecord r;
    decodeRecord(bytes, r);
    std::string word;
    describeAttitude(r, viewerAttitudeWords, word);
    std::string row = "    Vornakil Name.. : ";
    for (char c : shortStringValue(r.name))
        row += cp437Utf8(static_cast<uint8_t>(c));
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

// Where the cursor waits for a key: behind the prompt on row 22.
constexpr TermPos promptEnd{31, 22};

struct Page {
    std::string numberRow;
    std::string nameRow;
};

Page expectedPage(const RaiderFile& f, int32_t slot) {
    return {numberRow(slot, f.raiders), nameRow(f, slot)};
}

bool report(const testing::AssertionResult& r) {
    if (!r)
        std::cerr << r.message() << "\n";
    return static_cast<bool>(r);
}

bool startIn(PtySession& s, const std::string& dir, const std::vector<std::string>& command) {
    PtyOptions options;
    options.workDir = dir;
    options.args.assign(command.begin() + 1, command.end());
    return report(s.start(command[0], options));
}

bool waitForPage(PtySession& s, const RaiderFile& f, int32_t slot) {
    const Page page = expectedPage(f, slot);
    return report(
        s.waitUntil([&] { return s.rowText(8) == page.numberRow && s.rowText(10) == page.nameRow; },
                    longWait, "the page of slot " + std::to_string(slot)));
}

bool endWithQ(PtySession& s) {
    s.sendBytes("q");
    const int status = s.waitForExit(longWait);
    if (status != 0)
        std::fprintf(stderr, "the program ended with status %d\n", status);
    return status == 0;
}

// Starts the program in DIR and waits for its first page, slot 1's.
bool startAtFirstPage(PtySession& s, RaiderFile& f, const std::string& dir,
                      const std::vector<std::string>& command) {
    return readRaiderFile(dir, f) && startIn(s, dir, command) && report(s.waitForRaw(longWait)) &&
           waitForPage(s, f, 1);
}

int typeAhead(const std::string& dir, long keys, const std::vector<std::string>& command) {
    RaiderFile f;
    PtySession s;
    if (!startAtFirstPage(s, f, dir, command))
        return 1;
    const int32_t finalSlot = static_cast<int32_t>(keys % f.raiders) + 1;
    const auto start = Clock::now();
    s.sendBytes(std::string(static_cast<size_t>(keys), '+'));
    if (!waitForPage(s, f, finalSlot))
        return 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("keys %ld seconds %.4f pages_per_second %.0f final_slot %d\n", keys, seconds,
                static_cast<double>(keys) / seconds, finalSlot);
    return endWithQ(s) ? 0 : 1;
}

int singleFlips(const std::string& dir, long flips, const std::vector<std::string>& command) {
    RaiderFile f;
    PtySession s;
    if (!startAtFirstPage(s, f, dir, command))
        return 1;
    const size_t before = s.rawOutput().size();
    int32_t slot = 1;
    for (long i = 0; i < flips; ++i) {
        s.sendBytes("+");
        slot = slot == f.raiders ? 1 : slot + 1;
        if (!waitForPage(s, f, slot))
            return 1;
    }
    std::printf("flips %ld bytes_per_flip %.1f\n", flips,
                static_cast<double>(s.rawOutput().size() - before) / static_cast<double>(flips));
    return endWithQ(s) ? 0 : 1;
}

// Waits until the program has written nothing for a while: its page is out whole.
void waitForQuiet(PtySession& s) {
    size_t seen = s.rawOutput().size();
    for (;;) {
        const auto until = Clock::now() + std::chrono::milliseconds(30);
        while (Clock::now() < until)
            s.pump();
        if (s.rawOutput().size() == seen)
            return;
        seen = s.rawOutput().size();
    }
}

void putFrame(std::ofstream& out, std::string_view bytes) {
    const auto n = static_cast<uint32_t>(bytes.size());
    const char length[4] = {static_cast<char>(n), static_cast<char>(n >> 8),
                            static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
    out.write(length, sizeof length);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int recordFrames(const std::string& dir, long flips, const std::string& outPath,
                 const std::vector<std::string>& command) {
    std::ofstream out(outPath, std::ios::binary);
    RaiderFile f;
    PtySession s;
    if (!out || !startAtFirstPage(s, f, dir, command))
        return 1;
    waitForQuiet(s);
    putFrame(out, s.rawOutput());
    size_t from = s.rawOutput().size();
    int32_t slot = 1;
    for (long i = 0; i < flips; ++i) {
        s.sendBytes("+");
        slot = slot == f.raiders ? 1 : slot + 1;
        if (!waitForPage(s, f, slot))
            return 1;
        waitForQuiet(s);
        putFrame(out, std::string_view(s.rawOutput()).substr(from));
        from = s.rawOutput().size();
    }
    out.close();
    std::printf("frames %ld\n", flips + 1);
    return out && endWithQ(s) ? 0 : 1;
}

int keyLatency(const std::string& dir, long flips, const std::vector<std::string>& command) {
    RaiderFile f;
    PtySession s;
    if (!startAtFirstPage(s, f, dir, command))
        return 1;
    std::vector<double> micros;
    int32_t slot = 1;
    for (long i = 0; i < flips; ++i) {
        waitForQuiet(s);
        slot = slot == f.raiders ? 1 : slot + 1;
        const Page page = expectedPage(f, slot);
        const auto start = Clock::now();
        s.sendBytes("+");
        const bool shown = report(s.waitUntil(
            [&] {
                return s.rowText(8) == page.numberRow && s.rowText(10) == page.nameRow &&
                       s.cursor() == promptEnd;
            },
            longWait, "the page of slot " + std::to_string(slot)));
        if (!shown)
            return 1;
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(micros.begin(), micros.end());
    std::printf("flips %ld median_us %.1f\n", flips, micros[micros.size() / 2]);
    return endWithQ(s) ? 0 : 1;
}

int burstToEnd(const std::string& dir, long keys, const std::vector<std::string>& command) {
    PtySession s;
    if (!startIn(s, dir, command) || !report(s.waitForRaw(longWait)))
        return 1;
    waitForQuiet(s);
    const auto start = Clock::now();
    s.sendBytes(std::string(static_cast<size_t>(keys), '+') + "q");
    const int status = s.waitForExit(longWait);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("keys %ld seconds %.4f status %d\n", keys, seconds, status);
    return status == 0 ? 0 : 1;
}

int runToEnd(const std::string& dir, const std::vector<std::string>& command) {
    PtySession s;
    if (!startIn(s, dir, command))
        return 1;
    const int status = s.waitForExit(longWait);
    std::printf("status %d\n", status);
    return status == 0 ? 0 : 1;
}

int usage() {
    std::fputs("usage: pty_bench typeahead DIR KEYS PROGRAM [ARGS]\n"
               "       pty_bench flip DIR FLIPS PROGRAM [ARGS]\n"
               "       pty_bench burst DIR KEYS PROGRAM [ARGS]\n"
               "       pty_bench run DIR PROGRAM [ARGS]\n"
               "       pty_bench frames DIR FLIPS OUT PROGRAM [ARGS]\n"
               "       pty_bench latency DIR FLIPS PROGRAM [ARGS]\n",
               stderr);
    return 2;
}

// A count of 1 or more, or -1.
long countArgument(const std::string& text) {
    size_t used = 0;
    long n = -1;
    try {
        n = std::stol(text, &used);
    } catch (const std::exception&) {
        return -1;
    }
    return used == text.size() && n >= 1 ? n : -1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 4 && args[0] == "typeahead" && countArgument(args[2]) > 0)
        return typeAhead(args[1], countArgument(args[2]), {args.begin() + 3, args.end()});
    if (args.size() >= 4 && args[0] == "flip" && countArgument(args[2]) > 0)
        return singleFlips(args[1], countArgument(args[2]), {args.begin() + 3, args.end()});
    if (args.size() >= 5 && args[0] == "frames" && countArgument(args[2]) > 0)
        return recordFrames(args[1], countArgument(args[2]), args[3],
                            {args.begin() + 4, args.end()});
    if (args.size() >= 4 && args[0] == "latency" && countArgument(args[2]) > 0)
        return keyLatency(args[1], countArgument(args[2]), {args.begin() + 3, args.end()});
    if (args.size() >= 4 && args[0] == "burst" && countArgument(args[2]) > 0)
        return burstToEnd(args[1], countArgument(args[2]), {args.begin() + 3, args.end()});
    if (args.size() >= 3 && args[0] == "run")
        return runToEnd(args[1], {args.begin() + 2, args.end()});
    return usage();
}
