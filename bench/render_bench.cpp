// The renderer on a viewer page flip: the bytes and the time that bring the terminal from
// one raider's page to its neighbour's, beside a full repaint of the same page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "render.h"
#include "terminfo_caps.h"
#include "viewer_pages.h"

namespace {

struct Flip {
    const Screen* from;
    const Screen* to;
};

// The sample raiders' pages and every step "+" and "-" make between neighbours, the wrap
// from the last raider to the first included.
struct FlipSet {
    std::vector<Screen> pages;
    std::vector<Flip> flips;
    double flipBytes = 0; // averages over the flips
    double repaintBytes = 0;
    double worstShare = 0; // the largest flip as a share of its page's repaint
};

// xterm-256color on a tty that returns the carriage on '\n', as most runs have it.
const RenderTarget& xterm256() {
    static const RenderTarget target = terminfoTarget("xterm-256color", TtyOutput{});
    return target;
}

// A flip from a terminal in the pen its last update left it in: the pen of `from`'s last
// cell drawn, which a render from nothing to `from` gives.
size_t flipSize(const Screen& from, const Screen& to) {
    TerminalPen pen;
    std::string out;
    renderScreen(nullptr, from, xterm256(), pen, out);
    out.clear();
    renderScreen(&from, to, xterm256(), pen, out);
    return out.size();
}

// A full repaint sending every cell, as on a terminal that does not erase in the background
// colour: what a flip is measured against.
size_t repaintSize(const Screen& to) {
    std::string out;
    renderScreen(nullptr, to, ecma48Target(), out);
    return out.size();
}

FlipSet makeFlipSet() {
    FlipSet set;
    if (!sampleRaidersOpen())
        std::exit(1);
    set.pages = allPages();
    const size_t n = set.pages.size();
    for (size_t i = 0; i < n; ++i) {
        const Screen& a = set.pages[i];
        const Screen& b = set.pages[(i + 1) % n];
        set.flips.push_back({&a, &b});
        set.flips.push_back({&b, &a});
    }
    for (const Flip& f : set.flips) {
        const double flip = static_cast<double>(flipSize(*f.from, *f.to));
        const double repaint = static_cast<double>(repaintSize(*f.to));
        set.flipBytes += flip;
        set.repaintBytes += repaint;
        if (flip / repaint > set.worstShare)
            set.worstShare = flip / repaint;
    }
    set.flipBytes /= static_cast<double>(set.flips.size());
    set.repaintBytes /= static_cast<double>(set.flips.size());
    return set;
}

const FlipSet& sampleFlips() {
    static const FlipSet set = makeFlipSet();
    return set;
}

void renderFlips(benchmark::State& state, bool repaint) {
    const FlipSet& set = sampleFlips();
    const RenderTarget& target = xterm256();
    TerminalPen pen;
    std::string out;
    out.reserve(16384);
    size_t next = 0;
    for (auto _ : state) {
        const Flip& f = set.flips[next];
        out.clear();
        renderScreen(repaint ? nullptr : f.from, *f.to, target, pen, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        if (++next == set.flips.size())
            next = 0;
    }
    state.counters["flips"] = static_cast<double>(set.flips.size());
    state.counters["bytes"] = repaint ? set.repaintBytes : set.flipBytes;
    if (!repaint) {
        state.counters["share"] = set.flipBytes / set.repaintBytes;
        state.counters["worst_share"] = set.worstShare;
    }
}

void pageFlip(benchmark::State& state) {
    renderFlips(state, false);
}
void fullRepaint(benchmark::State& state) {
    renderFlips(state, true);
}

} // namespace

BENCHMARK(pageFlip);
BENCHMARK(fullRepaint);
