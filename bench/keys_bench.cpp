// The key decoder on a long stream of what a terminal sends for typing, read in the
// console's 256-byte batches.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "keys.h"

namespace {

// Mostly characters, with cursor, editing and function keys in their normal, application
// and modified forms, Alt keys, keypad keys, control bytes and UTF-8.
std::string mixedStream() {
    static constexpr std::string_view pieces[] = {
        "+",
        "-",
        "q",
        "Q",
        "hello",
        "12345",
        "\r",
        "\t",
        "\x7f",
        "\x03",
        "\xc3\xa9",
        "\x1b[A",
        "\x1b[B",
        "\x1bOC",
        "\x1bOD",
        "\x1b[5~",
        "\x1b[6~",
        "\x1b[H",
        "\x1b[3~",
        "\x1b[1;5C",
        "\x1b[1;3A",
        "\x1bOP",
        "\x1b[15~",
        "\x1b[24;2~",
        "\x1b[[A",
        "\x1bx",
        "\x1b"
        "5",
        "\x1bOk",
        "\x1b\x1b[A",
        "\x1b[99~",
    };
    std::string s;
    uint32_t x = 1;
    while (s.size() < (1u << 20)) {
        x = x * 1103515245u + 12345u;
        s += pieces[(x >> 16) % std::size(pieces)];
    }
    return s;
}

void decodeMixedStream(benchmark::State& state) {
    const std::string stream = mixedStream();
    std::string keys;
    keys.reserve(1024);
    for (auto _ : state) {
        KeyDecoder decoder;
        for (size_t at = 0; at < stream.size(); at += 256) {
            keys.clear();
            decodeKeys(decoder, std::string_view(stream).substr(at, 256), 0, keys);
            benchmark::DoNotOptimize(keys.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

} // namespace

BENCHMARK(decodeMixedStream)->Name("decodeKeys");
