#include "page_sets.h"

#include <algorithm>
#include <cstdlib>

#include "viewer_pages.h"

namespace {

PageSet pageSet(const std::string& name, const std::vector<std::string>& sampleArgs) {
    if (!openSampleFile(sampleArgs))
        std::exit(1);
    return PageSet{name, allPages()};
}

} // namespace

std::vector<PageSet> pageSets() {
    // Slot 0 is not a raider: 1,001 records hold 1,000.
    return {pageSet("sample", {"--records", "1001"}), pageSet("random", {"--random", "1001"})};
}

Spread spreadOf(std::vector<double> values) {
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.back()};
}
