// One pass of the viewer's browse loop for "+", from the key to the terminal's bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "viewer_pages.h"

namespace {

void browsePassBench(benchmark::State& state) {
    if (!sampleRaidersOpen())
        std::exit(1);
    BrowsePass pass;
    startBrowsing(pass);
    for (auto _ : state) {
        browsePass(pass);
        benchmark::DoNotOptimize(pass.out.data());
    }
}

} // namespace

BENCHMARK(browsePassBench)->Name("browsePass");
