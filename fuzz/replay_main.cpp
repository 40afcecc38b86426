// The record fuzzer's target run once on each input, without mutation: the seed corpus
// replayed by the ordinary build's tests in seconds, where the long fuzzing run (scripts/fuzz,
// a step of scripts/test) needs clang and a minute. Arguments are files, or folders whose
// regular files are replayed in name order. A check of the target's that fails aborts, as
// it does under libFuzzer; a replay that found no input at all fails too, so a corpus moved
// away or emptied is not a silent pass.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& argument) {
    std::vector<std::filesystem::path> inputs;
    if (!std::filesystem::is_directory(argument)) {
        inputs.push_back(argument);
        return inputs;
    }
    for (const auto& entry : std::filesystem::directory_iterator(argument))
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& input : inputsOf(argv[i])) {
            std::ifstream in(input, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "record_fuzz_replay: cannot read %s\n", input.c_str());
                return 1;
            }
            // The input alone on the heap, exactly its size (copied from a sized range), so
            // that the sanitizer build stops a read past its end.
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
            std::vector<uint8_t> data(bytes.begin(), bytes.end());
            LLVMFuzzerTestOneInput(data.data(), data.size());
            ++replayed;
        }
    }
    std::printf("record_fuzz_replay: %zu inputs replayed\n", replayed);
    if (replayed == 0) {
        std::fprintf(stderr, "record_fuzz_replay: no input found\n");
        return 1;
    }
    return 0;
}
