// browse_passes N [sample tool arguments]: shows slot 1 of the sample raiders (or of the
// file the arguments make), then runs N browse passes for "+". Counted under callgrind
// for two values of N, the difference of the counts over the difference of N is the cost
// of one pass, with start-up and exit taken out.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "viewer.h"
#include "viewer_pages.h"

int main(int argc, char** argv) {
    long passes = -1;
    if (argc >= 2) {
        const std::string_view text = argv[1];
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), passes);
        if (error != std::errc() || end != text.data() + text.size())
            passes = -1;
    }
    if (passes < 0) {
        std::fputs("usage: browse_passes N [make_sample arguments before the path]\n", stderr);
        return 2;
    }
    if (!openSampleFile(std::vector<std::string>(argv + 2, argv + argc)))
        return 1;
    BrowsePass pass;
    startBrowsing(pass);
    size_t bytes = 0;
    for (long i = 0; i < passes; ++i) {
        browsePass(pass);
        bytes += pass.out.size();
    }
    std::printf("%ld passes, ending on slot %d, %zu bytes sent\n", passes, int{viewer::currentSlot},
                bytes);
    return 0;
}
